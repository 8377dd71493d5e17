-- Master database schema: every table the client reads, with the columns it
-- reads. Values are read back as texts; numbers use integer or real affinity.

CREATE TABLE cardrarities (id INTEGER PRIMARY KEY, name TEXT, level_limit INTEGER, cost INTEGER,
  vigility_limit INTEGER, runeslot_limit INTEGER, passiveskillslot_limit INTEGER, price INTEGER,
  vigility_price INTEGER);
CREATE TABLE cards (id INTEGER PRIMARY KEY, base_card_id INTEGER, name TEXT, cardrarity_id INTEGER,
  cardrace_id INTEGER, element_id INTEGER, life_point INTEGER, sp_bonus INTEGER);
CREATE TABLE cardattackelements (id INTEGER PRIMARY KEY, card_id INTEGER, element_id INTEGER, damage_rate REAL);
CREATE TABLE cardtransformations (id INTEGER PRIMARY KEY, card_id INTEGER, transformation_no INTEGER, name TEXT,
  cardweapon_id INTEGER, cardprotector_id INTEGER, attack_point INTEGER, defense_point INTEGER,
  attack_limit INTEGER, move_speed REAL, attack_speed REAL, toughness INTEGER, kickback REAL, reach REAL,
  critical REAL);
CREATE TABLE cardsettings (id INTEGER PRIMARY KEY, card_id INTEGER, reverse_flag INTEGER, motiontype INTEGER,
  sand_flag INTEGER);
CREATE TABLE cardlevels (id INTEGER PRIMARY KEY, level INTEGER, exp INTEGER, exp_sum INTEGER);
CREATE TABLE cardevolutionthings (id INTEGER PRIMARY KEY, card_id INTEGER, thing_type TEXT, thing_id INTEGER,
  quantity INTEGER);
CREATE TABLE cardprofiles (id INTEGER PRIMARY KEY, card_id INTEGER, profile TEXT, skillserif TEXT,
  managerial_position TEXT, ability TEXT, personality TEXT);
CREATE TABLE cardprotectors (id INTEGER PRIMARY KEY, name TEXT);

CREATE TABLE cardskills (id INTEGER PRIMARY KEY, name TEXT, summary TEXT, level_limit INTEGER, cost INTEGER,
  damage INTEGER, damage_limit INTEGER, delay INTEGER, skilltype TEXT, element_ids INTEGER);
CREATE TABLE cards_cardskills (id INTEGER PRIMARY KEY, card_id INTEGER, cardskill_id INTEGER, cardcount INTEGER);
CREATE TABLE cardskilllevels (id INTEGER PRIMARY KEY, skill_level INTEGER, exp INTEGER, exp_sum INTEGER);
CREATE TABLE cardskilldamages (id INTEGER PRIMARY KEY, cardskill_id INTEGER, effectvalue REAL,
  effectvalue_limit REAL);
CREATE TABLE cardskillspecials (id INTEGER PRIMARY KEY, cardskill_id INTEGER, skillspecial_id INTEGER,
  triggerrate REAL, triggerrate_limit REAL, effectvalue REAL, effectvalue_limit REAL, effecttime INTEGER,
  effecttime_limit INTEGER);
CREATE TABLE cardskillstatuses (id INTEGER PRIMARY KEY, cardskill_id INTEGER, parameter_type TEXT,
  parameter_id INTEGER, target TEXT, target_element_ids TEXT, calculation_id INTEGER, effectvalue REAL,
  effectvalue_limit REAL);

CREATE TABLE passiveskills (id INTEGER PRIMARY KEY, name TEXT, summary TEXT, passiveskillrarity_id INTEGER,
  level_limit INTEGER, parameter_type TEXT, parameter_id INTEGER, selecttype TEXT, target_element_ids TEXT,
  effectvalue REAL, effectvalue_limit REAL, triggerrate REAL, triggerrate_limit REAL, triggertype TEXT,
  calculation_id INTEGER, calculation_element_ids TEXT);
CREATE TABLE runes (id INTEGER PRIMARY KEY, name TEXT, element_id INTEGER, parameter_type TEXT,
  parameter_id INTEGER, sale_price INTEGER, summary TEXT);
CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT, summary TEXT, itemcategory_type TEXT,
  itemcategory_id INTEGER, price INTEGER);
CREATE TABLE itemevolutions (id INTEGER PRIMARY KEY, element_id INTEGER, itemquality_id INTEGER);
CREATE TABLE currencies (id INTEGER PRIMARY KEY, name TEXT);
CREATE TABLE status (id INTEGER PRIMARY KEY, name TEXT);

CREATE TABLE cardcharacters (id INTEGER PRIMARY KEY, name TEXT);
CREATE TABLE queststagethings (id INTEGER PRIMARY KEY, questcategory_id INTEGER, category_type TEXT,
  category_id INTEGER, area_no INTEGER, stage_no INTEGER, thing_type TEXT, thing_id INTEGER, quantity INTEGER);
CREATE TABLE questareaachievedthings (id INTEGER PRIMARY KEY, questcategory_id INTEGER, category_type TEXT,
  category_id INTEGER, area_no INTEGER, cleared_count INTEGER, thing_type TEXT, thing_id INTEGER, quantity INTEGER);
CREATE TABLE questareas (id INTEGER PRIMARY KEY, questcategory_id INTEGER, category_type TEXT,
  category_id INTEGER, area_no INTEGER, name TEXT, stage_total INTEGER);
CREATE TABLE queststages (id INTEGER PRIMARY KEY, questcategory_id INTEGER, category_type TEXT,
  category_id INTEGER, area_no INTEGER, stage_no INTEGER, element_id INTEGER, name TEXT, quest_total INTEGER);
CREATE TABLE quests (id INTEGER PRIMARY KEY, questcategory_id INTEGER, category_type TEXT, category_id INTEGER,
  area_no INTEGER, stage_no INTEGER, quest_no INTEGER, quest_level INTEGER, name TEXT,
  background_name INTEGER, wave INTEGER, cost INTEGER);
CREATE TABLE quests_enemies (id INTEGER PRIMARY KEY, questcategory_id INTEGER, category_type TEXT,
  category_id INTEGER, area_no INTEGER, stage_no INTEGER, quest_no INTEGER, questgrade_id INTEGER,
  wave INTEGER, sortie_time REAL, enemy_id INTEGER, card_id INTEGER, transformation_no INTEGER,
  level INTEGER, enemy_count INTEGER, element_id INTEGER, cardweapon_id INTEGER, cardprotector_id INTEGER);
CREATE TABLE quests_enemygenerals (id INTEGER PRIMARY KEY, questcategory_id INTEGER, category_type TEXT,
  category_id INTEGER, area_no INTEGER, stage_no INTEGER, quest_no INTEGER, questgrade_id INTEGER,
  enemygeneral_no INTEGER, enemygeneral_life_point INTEGER, enemygeneral_position REAL);
CREATE TABLE questgrades_enemysizes (id INTEGER PRIMARY KEY, questgrade_id INTEGER, enemysize_id INTEGER,
  probability INTEGER);
CREATE TABLE questcategory_elements (id INTEGER PRIMARY KEY, questcategory_id INTEGER, element_id INTEGER,
  value REAL);
CREATE TABLE questgradethingcoefficients (id INTEGER PRIMARY KEY, questgrade_id INTEGER, thing_type TEXT,
  thing_id INTEGER, quantity_coefficient INTEGER, droprate_coefficient INTEGER);
CREATE TABLE questthings (id INTEGER PRIMARY KEY, questcategory_id INTEGER, category_type TEXT,
  category_id INTEGER, area_no INTEGER, stage_no INTEGER, quest_no INTEGER, thing_type TEXT, thing_id INTEGER,
  quantity_min INTEGER, quantity_max INTEGER, droprate_min INTEGER, droprate_max INTEGER);

CREATE TABLE enemies (id INTEGER PRIMARY KEY, name TEXT, summary TEXT, sp INTEGER, life_point INTEGER,
  attack_point INTEGER, defense_point INTEGER, attack_limit INTEGER, move_speed REAL, attack_speed REAL,
  toughness INTEGER, kickback REAL, reach REAL, critical REAL);
CREATE TABLE enemybosses (id INTEGER PRIMARY KEY, enemy_id INTEGER, enemybossberserk_id INTEGER,
  pierce_attack_point INTEGER, pierce_attack_rate REAL, pierce_attack_reach INTEGER,
  pierce_motiontype INTEGER, enemyscale REAL);
CREATE TABLE enemybossberserks (id INTEGER PRIMARY KEY, summary TEXT);
CREATE TABLE enemybossberserkrates (id INTEGER PRIMARY KEY, enemybossberserk_id INTEGER, hp_rate REAL,
  attack_rate REAL);
CREATE TABLE enemysizes (id INTEGER PRIMARY KEY, name TEXT, scale REAL, strong_rate REAL);

CREATE TABLE gachas (id INTEGER PRIMARY KEY, gachacategory_id INTEGER, name TEXT, summary TEXT,
  started_at TEXT, ended_at TEXT);
CREATE TABLE gachacosts (id INTEGER PRIMARY KEY, gacha_id INTEGER, thing_type TEXT, thing_id INTEGER,
  cost INTEGER, quantity INTEGER);
CREATE TABLE gachas_things (id INTEGER PRIMARY KEY, gacha_id INTEGER, thing_type TEXT, thing_id INTEGER,
  gachararity_id INTEGER);
CREATE TABLE rareshoparticles (id INTEGER PRIMARY KEY, rareshop_id INTEGER, name TEXT, price INTEGER,
  started_at TEXT, ended_at TEXT);
CREATE TABLE rareshoparticlethings (id INTEGER PRIMARY KEY, rareshoparticle_id INTEGER, thing_type TEXT,
  thing_id INTEGER, quantity INTEGER);
CREATE TABLE diamondshoparticles (id INTEGER PRIMARY KEY, name TEXT, quantity INTEGER, addition INTEGER,
  price INTEGER, product_id TEXT, started_at TEXT, ended_at TEXT);

CREATE TABLE commonclienttexts (id INTEGER PRIMARY KEY, txt_key TEXT, txt_jp TEXT);
CREATE TABLE commondefaults (id INTEGER PRIMARY KEY, tag TEXT, value TEXT);
CREATE TABLE serialcodes (id INTEGER PRIMARY KEY, name TEXT, started_at TEXT, ended_at TEXT);
CREATE TABLE invitecodes (id INTEGER PRIMARY KEY, name TEXT, started_at TEXT, ended_at TEXT);
CREATE TABLE factorylevels (id INTEGER PRIMARY KEY, level INTEGER, exp INTEGER, capacity INTEGER);
CREATE TABLE levels (id INTEGER PRIMARY KEY, level INTEGER, exp INTEGER, exp_sum INTEGER);
CREATE TABLE questrescue_things (id INTEGER PRIMARY KEY, thing_type TEXT, thing_id INTEGER, quantity INTEGER);
CREATE TABLE banners (id INTEGER PRIMARY KEY, bannersize INTEGER, redirecttype TEXT, url TEXT, json TEXT,
  sort INTEGER, started_at TEXT, ended_at TEXT);
CREATE TABLE tips (id INTEGER PRIMARY KEY, summary TEXT);

-- Mission road: difficulty grades, the area map's event banner, the event windows.
CREATE TABLE IF NOT EXISTS questgrades (id INTEGER PRIMARY KEY, questgrade_level INTEGER, name TEXT,
  cost_coefficient INTEGER);
CREATE TABLE IF NOT EXISTS banners (id INTEGER PRIMARY KEY, bannersize INTEGER, sort INTEGER, redirecttype TEXT,
  json TEXT, started_at TEXT, ended_at TEXT);
CREATE TABLE IF NOT EXISTS events (id INTEGER PRIMARY KEY, name TEXT, started_at TEXT, ended_at TEXT);

-- Raid events: the raid quest of each event, personal and group prizes.
CREATE TABLE IF NOT EXISTS eventraids (id INTEGER PRIMARY KEY, quest_id INTEGER);
CREATE TABLE IF NOT EXISTS eventpointprizes (id INTEGER PRIMARY KEY, event_id INTEGER, point INTEGER,
  thing_type TEXT, thing_id INTEGER, quantity INTEGER);
CREATE TABLE IF NOT EXISTS eventprizes (id INTEGER PRIMARY KEY, event_id INTEGER, score_amount INTEGER,
  thing_type TEXT, thing_id INTEGER, quantity INTEGER);

-- Login bonus cards (type 1 everyday, 2 premium, 3 beginner) and their prize of each day.
CREATE TABLE IF NOT EXISTS login_prizes (id INTEGER PRIMARY KEY, loginbonus_type INTEGER, file_name TEXT, name TEXT);
CREATE TABLE IF NOT EXISTS login_prize_things (id INTEGER PRIMARY KEY, login_prize_id INTEGER, day INTEGER,
  thing_type TEXT, thing_id INTEGER, quantity INTEGER);

-- Fixed texts of the client: row 1 the terms of use, row 2 the notice on paid transactions.
CREATE TABLE IF NOT EXISTS commondescriptions (id INTEGER PRIMARY KEY, summary TEXT);

-- Items and the base: the rarity each rank-up item works on.
CREATE TABLE itemvigilities (id INTEGER PRIMARY KEY, cardrarity_id INTEGER);
-- Equipment tuning and sale: weapon rarities (price, material corrections), the base success rates of weapon
-- tuning by level and rarity, force-chip qualities (part quality, power maximum, price, material correction)
-- and the element of each force chip's custom parts.
CREATE TABLE IF NOT EXISTS passiveskillrarities (id INTEGER PRIMARY KEY, name TEXT, price INTEGER,
  default_coefficient REAL, level_coefficient REAL);
CREATE TABLE IF NOT EXISTS passiveskillbaserates (id INTEGER PRIMARY KEY, level INTEGER, passiveskillrarity_id INTEGER,
  success_rate REAL);
CREATE TABLE IF NOT EXISTS runequalities (id INTEGER PRIMARY KEY, name TEXT, itemquality_id INTEGER, power_max INTEGER,
  price INTEGER, quality_coefficient REAL);
CREATE TABLE IF NOT EXISTS runeevolutions (id INTEGER PRIMARY KEY, rune_id INTEGER, element_id INTEGER);

-- Friends and account screens: help categories and their articles (ids above 1000000), the picture
-- book's collections and the units of each (position counted from 1).
CREATE TABLE IF NOT EXISTS helpcategories (id INTEGER PRIMARY KEY, name TEXT);
CREATE TABLE IF NOT EXISTS helps (id INTEGER PRIMARY KEY, helpcategory_id INTEGER, name TEXT, summary TEXT);
CREATE TABLE IF NOT EXISTS collections (id INTEGER PRIMARY KEY, name TEXT);
CREATE TABLE IF NOT EXISTS cardcollections (id INTEGER PRIMARY KEY, collection_id INTEGER, card_id INTEGER,
  collection_no INTEGER);
CREATE TABLE IF NOT EXISTS logged_things (id INTEGER PRIMARY KEY, logged_day INTEGER, repeat_flag INTEGER,
  thing_type TEXT, thing_id INTEGER, quantity INTEGER);
