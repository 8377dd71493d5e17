/*
 * Shows an invite window on the left and a campaign list on the right, and posts the codes typed
 * there to the server. Both kinds of code take the same path: a handler raises a touch cover,
 * posts a small dictionary, and the answer comes back to the layer, where showResult lowers the
 * cover and reports the outcome. The cover is also the mark of a pending code, which the back
 * button and the invite button check. The list is run by a separate controller that the layer owns
 * and that refers back to the layer weakly.
 */
#include "Others/Invite_CampaignLayer.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "Data/DbUtilities.h"
#include "Data/Player.h"
#include "Data/PlayerModel.h"
#include "Data/PublicSwitchManager.h"
#include "Misc/BackGroundLayer.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/DialogLayer/EditBoxDialogLayer.h"
#include "Misc/HeaderFooter/HeaderFooterLayer.h"
#include "Misc/misc.h"
#include "Network/NetworkManager.h"
#include "Network/NetworkTexts.h"
#include "Network/ServerConfig.h"
#include "Platform/Constants.h"
#include "Platform/Utilities.h"
#include "engine/base/Values.h"
#include "engine/sprite/Sprite.h"
#include "engine/text/LabelTTF.h"
#include "engine/ui/ControlButton.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/Scale9Sprite.h"
#include "engine/ui/TableView.h"

namespace {

// Switch numbers for PublicSwitchManager. The campaign list and the invite window are each built
// while isPublic() answers false for their number.
constexpr int kCampaignSwitch = 8;
constexpr int kInviteSwitch = 7;
// Marks the box inside a cell, so that a reused cell can drop its old content in one removal. The
// tag of the cell itself is something else: it carries the event id.
constexpr int kCellTag = 30;

// A row that is no dictionary, null included, reads as empty text.
std::string textOf(engine::Ref* row, const char* key) {
    auto* d = dynamic_cast<engine::Dictionary*>(row);
    return d ? d->valueForKey(key)->getString() : std::string();
}

// A missing message becomes empty text, so callers can join or show the result without a null
// check.
std::string clientText(const char* key) {
    engine::String* text = DbUtilities::sharedInstance()->getMessage(key);
    return text ? text->getString() : std::string();
}

// The anchor is the middle of the top edge, so a position names where the text begins and further
// lines grow downwards. Callers must handle a null result.
engine::LabelTTF* shadowLabel(const std::string& text, float size) {
    engine::LabelTTF* label = engine::LabelTTF::create(text, Constants::FONT_RODIN_NTLG_PRO_EB, misc::getScreenRate(size));
    if (!label) return nullptr;
    label->enableShadow(engine::Size(5, -5), 1.0f, 0.0f);
    label->setColor(engine::Color3B(255, 255, 255));
    label->setAnchorPoint(engine::Vec2(0.5f, 1));
    return label;
}

}  // namespace

// ---------------------------------------------------------------- campaign table

CampaignTableViewController::CampaignTableViewController(Invite_CampaignLayer* layer, const engine::Size& cellSize)
    : TableViewController(cellSize), m_layer(layer) {}

// Starts from an empty list, so calling it again replaces the rows instead of doubling them. A
// null result from the database leaves the list empty.
void CampaignTableViewController::loadViewList() {
    m_campaigns.clear();
    engine::Array* rows = DbUtilities::sharedInstance()->getCampaignList();
    for (unsigned i = 0; rows && i < rows->count(); ++i) {
        engine::Ref* row = rows->objectAtIndex(i);
        Campaign c;
        // Text that is no number becomes 0, and tableCellTouched ignores ids below 1; such a
        // campaign is listed but opens no dialog.
        c.eventId = std::atoi(textOf(row, "event_id").c_str());
        c.title = textOf(row, "title");
        c.summary = textOf(row, "summary");
        m_campaigns.push_back(c);
    }
    // The strings were copied into m_campaigns, so nothing refers to the rows any more and the
    // reference held here can be given up.
    if (rows) rows->release();
}

unsigned CampaignTableViewController::numberOfCellsInTableView(engine::TableView*) {
    return static_cast<unsigned>(m_campaigns.size());
}

// Reuses a cell when the table has one to spare. Removing the tagged box also removes the picture
// and labels, which are its children; without that, old and new content would lie on top of each
// other.
engine::TableViewCell* CampaignTableViewController::tableCellAtIndex(engine::TableView* table, unsigned idx) {
    engine::TableViewCell* cell = table ? table->dequeueCell() : nullptr;
    if (cell)
        cell->removeChildByTag(kCellTag, true);
    else
        cell = engine::TableViewCell::create();
    if (!cell) return nullptr;
    createCellContent(cell, idx);
    return cell;
}

void CampaignTableViewController::createCellContent(engine::TableViewCell* cell, unsigned idx) {
    // The size is set before the range check, so even a cell without content takes up its place in
    // the list.
    cell->setContentSize(getCellSize());
    if (idx >= m_campaigns.size()) return;
    const Campaign& c = m_campaigns[idx];
    // tableCellTouched reads the event id back from this tag, so it has to be rewritten whenever a
    // cell is reused.
    cell->setTag(c.eventId);
    engine::Sprite* box = engine::Sprite::create("dlc/invite/box.png");
    if (!box) return;
    engine::Size b = box->getContentSize();
    box->setPosition(getCellSize().width * 0.5f, b.height * 0.5f);
    cell->addChild(box, 0, kCellTag);
    if (engine::Sprite* receive = engine::Sprite::create("dlc/invite/receive.png")) {
        receive->setPosition(b.width * 0.5f, b.height * 0.25f);
        box->addChild(receive, 1);
    }
    // Both texts hang from their top edge: in a box 200 high the title starts at 180 and the
    // summary at 140.
    if (engine::LabelTTF* title = shadowLabel(c.title, 20)) {
        title->setPosition(b.width * 0.5f, b.height * 0.9f);
        box->addChild(title, 2);
    }
    if (engine::LabelTTF* summary = shadowLabel(c.summary, 12)) {
        summary->setPosition(b.width * 0.5f, b.height * 0.7f);
        box->addChild(summary, 2);
    }
}

void CampaignTableViewController::tableCellTouched(engine::TableView*, engine::TableViewCell* cell) {
    if (!cell) return;
    // The id is stored because the dialog later hands back only the typed text; onSendSerialNumber
    // joins the two.
    m_chosen = cell->getTag();
    if (m_chosen < 1) return;
    Invite_CampaignLayer* layer = m_layer.get();
    if (!layer) return;
    EditBoxDialogLayer::showEditBoxDialog("", misc::getScreenXY(480, 320), kDialogLayerTypeEditCode, this,
                                          engine::callfuncO_selector(&CampaignTableViewController::onSendSerialNumber),
                                          nullptr, nullptr,
                                          engine::String::create("キャンペーンのシリアルコードを入力して\n特典GET!"),
                                          engine::String::create("bic/dialog/window/serialCode.png"));
}

// Called by the dialog with the typed text. If the layer is gone or another request is running,
// nothing is sent. An argument that is no string is sent as an empty code.
void CampaignTableViewController::onSendSerialNumber(engine::Ref* text) {
    Invite_CampaignLayer* layer = m_layer.get();
    auto* typed = dynamic_cast<engine::String*>(text);
    NetworkManager* network = NetworkManager::sharedInstance();
    if (!layer || network->isRequest()) return;
    layer->addTouchCover();
    // The longest int, -2147483648, needs 11 characters and the terminator, so 16 bytes always
    // suffice.
    char id[16];
    std::snprintf(id, sizeof id, "%d", m_chosen);
    engine::Dictionary* body = engine::Dictionary::create();
    body->setObject(engine::String::create(id), SERIALIZE_KEY_OF_EVENT_ID);
    body->setObject(engine::String::create(typed ? typed->getString() : std::string()), SERIALIZE_KEY_OF_SERIAL_CODE);
    // The answer goes to the layer and not to this controller, since the layer holds the cover
    // that has to be removed.
    network->NetworkRequestPost(ServerConfig::domainUrl() + Constants::API_SERIALCODE_REWARD, Utilities::outputDictionary(body),
                                Constants::API_SERIALCODE_REWARD, layer,
                                engine::network::httpresponse_selector(&Invite_CampaignLayer::requestCompleteSerialcode));
}

// ---------------------------------------------------------------- layer

Invite_CampaignLayer* Invite_CampaignLayer::create() {
    auto* layer = new Invite_CampaignLayer();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    // From here the caller must add the layer to a parent or retain it, or it is freed with the
    // autorelease pool.
    layer->autorelease();
    return layer;
}

Invite_CampaignLayer::~Invite_CampaignLayer() {
    // Gives back the reference from new. The pointer is null when the campaign window was not
    // built.
    if (m_controller) m_controller->release();
}

// The code is placed into the sentence through a buffer that cuts off overlong text. The link is
// appended afterwards, outside the buffer, so it stays whole even then.
std::string Invite_CampaignLayer::shareText(const std::string& code) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "あのゾルヴェインがスマホゲームになって登場！フレンドコード%sを入力すると、500円相当のアイテムと2000ゼルトゴールドがもらえるよ！",
                  code.c_str());
    return std::string(text) + Constants::INVITE_SHARE_LINK;
}

bool Invite_CampaignLayer::init() {
    if (!engine::Layer::init()) return false;
    initLayer();
    // A list that cannot be built does not fail init; the rest of the screen still works.
    if (!PublicSwitchManager::sharedInstance()->isPublic(kCampaignSwitch)) initCampaignTableView();
    return true;
}

void Invite_CampaignLayer::onExit() {
    setTouchEnabled(false);
    // Has to happen before the destructor releases the controller: the table is a child of the
    // campaign window, and children are destroyed only after the destructor body has run.
    TableViewController::detachTable(m_table);
    engine::Layer::onExit();
}

void Invite_CampaignLayer::initLayer() {
    // The layer accepts and swallows touches at this priority. The controls on it are given the
    // same one, because a control ranking behind the layer would not receive its touches.
    setTouchPriority(kTouchPriority);
    setSwallowsTouches(true);
    setTouchEnabled(true);
    if (BackGroundLayer* background = BackGroundLayer::create()) addChild(background, -1);
    // Read once, so the code on the label and the code in the shared texts are the same.
    m_inviteCode = Player::sharedInstance()->getInvitecode();
    engine::Sprite* window = engine::Sprite::create("dlc/invite/window_invite.png");
    if (window) {
        window->setAnchorPoint(engine::Vec2(0, 0.5f));
        window->setPosition(misc::getScreenXY(30, 330));
        if (!PublicSwitchManager::sharedInstance()->isPublic(kInviteSwitch)) addChild(window, 1, kInviteWindowTag);
    }
    // Added before the early return below, so the player can go back even when the invite window
    // is absent.
    if (HeaderFooterLayer* header = HeaderFooterLayer::create(true, kHeaderTypeTitleOnly, "招待ページ", kButtonTypeBack,
                                                              kCurrentSceneNone)) {
        header->setBackButtonCallback(this, engine::callfunc_selector(&Invite_CampaignLayer::onPushedHeaderBack));
        addChild(header, 10);
    }
    // Without a parent the window was not put on screen, so filling it would be pointless.
    if (!window || !window->getParent()) return;
    engine::Size w = window->getContentSize();
    // Places a node by fractions of the window size, measured from the lower left. In a window of
    // 400 by 500, 0.5 and 0.78 give the point 200, 390. A null node is skipped, so results of
    // create calls can be passed in directly.
    auto at = [&](engine::Node* node, float fx, float fy, int z) {
        if (!node) return;
        node->setPosition(w.width * fx, w.height * fy);
        window->addChild(node, z);
    };
    at(engine::Sprite::create("dlc/invite/invitebar.png"), 0.5f, 0.78f, 0);
    at(shadowLabel("招待コード\n" + m_inviteCode, 24), 0.5f, 0.68f, 1);
    struct Share {
        const char* picture;
        float x;
        engine::SEL_CCControlHandler action;
    };
    // The three buttons differ in picture, horizontal place and handler only.
    for (const Share& s : {Share{"dlc/invite/line.png", 0.2f, engine::cccontrol_selector(&Invite_CampaignLayer::onClickLine)},
                           Share{"dlc/invite/twitter.png", 0.5f, engine::cccontrol_selector(&Invite_CampaignLayer::onClickTwitter)},
                           Share{"dlc/invite/facebook.png", 0.8f,
                                 engine::cccontrol_selector(&Invite_CampaignLayer::onClickFacebook)}}) {
        engine::ControlButton* b = misc::createControlButton(s.picture);
        if (!b) continue;
        b->setAnchorPoint(engine::Vec2(0.5f, 1));
        b->setTouchPriority(kTouchPriority);
        b->addTargetWithActionForControlEvents(this, s.action, engine::ControlEvent::TOUCH_UP_INSIDE);
        at(b, s.x, 0.55f, 2);
    }
    at(engine::Sprite::create("dlc/invite/invitebar2.png"), 0.5f, 0.35f, 0);
    // While invite codes are not accepted, a notice takes the place of the field and its button,
    // and getInviteField() returns null.
    if (!DbUtilities::sharedInstance()->isInvitecodeEntry()) {
        at(shadowLabel(clientText("TXT_CAMPAIGN_INVITECODE_CLOSE"), 15), 0.5f, 0.2f, 1);
        return;
    }
    if (engine::ControlButton* send = misc::createControlButton("dlc/invite/send.png")) {
        send->setAnchorPoint(engine::Vec2(0.5f, 1));
        send->setTouchPriority(kTouchPriority);
        send->addTargetWithActionForControlEvents(this, engine::cccontrol_selector(&Invite_CampaignLayer::onClickInviteSend),
                                                  engine::ControlEvent::TOUCH_UP_INSIDE);
        at(send, 0.5f, 0.18f, 2);
    }
    // The field is created only if its background picture loaded; otherwise the send button stands
    // without a field.
    engine::Scale9Sprite* background = engine::Scale9Sprite::create("bic/misc/window/editboxbg.png");
    engine::EditBox* field = background ? engine::EditBox::create(engine::Size(misc::getScreenXIgnoredBorder(160),
                                                                               misc::getScreenYIgnoredBorder(48)),
                                                                  background)
                                        : nullptr;
    if (field) {
        field->setMaxLength(Constants::SERIALCODE_MAX_LENGTH);
        // Squeezes the height only: 48 units are drawn as 33.6.
        field->setScaleY(0.7f);
        field->setInputMode(engine::EditBoxInputMode::EMAIL_ADDRESS);
        field->setReturnType(engine::KeyboardReturnType::DEFAULT);
        field->setTouchPriority(kTouchPriority);
        field->setAnchorPoint(engine::Vec2(0.5f, 1));
        field->setFontColor(engine::Color3B(0, 0, 0));
        // Placed by hand instead of through at(), which sets no tag; getInviteField() finds the
        // field by its tag.
        field->setPosition(w.width * 0.5f, w.height * 0.28f);
        window->addChild(field, 2, kInviteFieldTag);
    }
}

// Returns early without its window picture, leaving the controller and the table null.
void Invite_CampaignLayer::initCampaignTableView() {
    engine::Sprite* window = engine::Sprite::create("dlc/invite/window_campaign.png");
    if (!window) return;
    // Mirrors the invite window: that one is held by its left edge at 30, this one by its right
    // edge at 930.
    window->setAnchorPoint(engine::Vec2(1, 0.5f));
    window->setPosition(misc::getScreenXY(930, 330));
    addChild(window, 1, kCampaignWindowTag);
    engine::Size w = window->getContentSize();
    // With a screen rate of 1 and a window of 440 by 500, the view becomes (440 - 20) * 1.05 = 441
    // wide and 400 high.
    engine::Size view((w.width - misc::getScreenRate(20)) * 1.05f, w.height - misc::getScreenRate(100));
    // Loaded only to measure the row height and never added to the screen; 120 scaled units serve
    // if it is missing.
    engine::Sprite* box = engine::Sprite::create("dlc/invite/box.png");
    engine::Size cell(view.width, box ? box->getContentSize().height : misc::getScreenRate(120));
    m_controller = new CampaignTableViewController(this, cell);
    // The rows are loaded before the table is attached, so the table's first question about their
    // number gets the real count.
    m_controller->loadViewList();
    TableViewController::TablePlace place;
    place.viewSize = view;
    // Centred across the window; in the example x is (440 - 441) / 2 = -0.5. The bottom margin of
    // 50 leaves another 50 free above the view.
    place.position = engine::Vec2((w.width - view.width) * 0.5f, misc::getScreenRate(50));
    place.z = 1;
    place.touchPriority = kTouchPriority;
    place.scrollBarZ = 5;
    m_table = m_controller->attachTable(window, place);
}

// Looks the field up on each call instead of keeping a pointer, so it gives null whenever the
// window or the field is absent.
engine::EditBox* Invite_CampaignLayer::getInviteField() const {
    engine::Node* window = getChildByTag(kInviteWindowTag);
    return window ? dynamic_cast<engine::EditBox*>(window->getChildByTag(kInviteFieldTag)) : nullptr;
}

// Does nothing when a cover is already up, so there is at most one and a single removal clears it.
void Invite_CampaignLayer::addTouchCover() {
    if (isCovered()) return;
    engine::Size size(misc::getDisplayWD(), misc::getDisplayHT());
    // The alpha of 0 makes the cover invisible; it is there just to catch touches.
    engine::LayerColor* cover = engine::LayerColor::create(engine::Color4B(128, 64, 38, 0), size.width, size.height);
    if (!cover) return;
    // The lower number is served first: at -129 the cover takes touches before the layer and its
    // controls at -128.
    cover->setTouchPriority(kCoverPriority);
    cover->setSwallowsTouches(true);
    cover->setTouchEnabled(true);
    addChild(cover, 100, kCoverTag);
}

void Invite_CampaignLayer::removeTouchCover() { removeChildByTag(kCoverTag); }

void Invite_CampaignLayer::onClickInviteSend(engine::Ref*, engine::ControlEvent) {
    NetworkManager* network = NetworkManager::sharedInstance();
    // The first check catches a request started anywhere, the second a code of this screen that
    // still awaits its answer. Either one stops a double press from sending twice.
    if (network->isRequest() || isCovered()) return;
    addTouchCover();
    misc::playSe(9006);
    engine::EditBox* field = getInviteField();
    engine::Dictionary* body = engine::Dictionary::create();
    // The text is sent as typed, even when empty; without a field an empty code goes out.
    body->setObject(engine::String::create(field ? field->getText() : std::string()), SERIALIZE_KEY_OF_INVITE_CODE);
    network->NetworkRequestPost(ServerConfig::domainUrl() + Constants::API_INVITECODE_REWARD, Utilities::outputDictionary(body),
                                Constants::API_INVITECODE_REWARD, this,
                                engine::network::httpresponse_selector(&Invite_CampaignLayer::requestCompleteInvitecode));
}

// Common end of both kinds of code; successKey names the message shown when the request succeeded.
void Invite_CampaignLayer::showResult(engine::network::HttpResponse* response, const char* successKey) {
    // Comes before the branches, so the screen is usable again after a failure as well as after a
    // success.
    removeTouchCover();
    NetworkManager* network = NetworkManager::sharedInstance();
    if (!network->onNetworkRequestComplete(response)) {
        network->receivedError(response, JP::TXT_CONST_NETWORK_FAILED, nullptr, nullptr);
        return;
    }
    DialogLayer::showDialog(clientText(successKey), misc::getScreenXY(480, 320), kDialogLayerTypeOk, nullptr, nullptr,
                            nullptr, nullptr, nullptr);
}

void Invite_CampaignLayer::requestCompleteInvitecode(engine::network::HttpClient*, engine::network::HttpResponse* response) {
    showResult(response, "TXT_CAMPAIGN_INVITECODE_SUCCESS");
}

void Invite_CampaignLayer::requestCompleteSerialcode(engine::network::HttpClient*, engine::network::HttpResponse* response) {
    showResult(response, "TXT_CAMPAIGN_SERIALCODE_SUCCESS");
}

// This and the two handlers below share the same text and differ only in the service they hand it
// to.
void Invite_CampaignLayer::onClickTwitter(engine::Ref*, engine::ControlEvent) {
    misc::playSe(9006);
    Utilities::sendTweet(shareText(m_inviteCode));
}

void Invite_CampaignLayer::onClickLine(engine::Ref*, engine::ControlEvent) {
    misc::playSe(9006);
    Utilities::sendLine(shareText(m_inviteCode));
}

void Invite_CampaignLayer::onClickFacebook(engine::Ref*, engine::ControlEvent) {
    misc::playSe(9006);
    Utilities::sendFacebook(shareText(m_inviteCode));
}

void Invite_CampaignLayer::onPushedHeaderBack() {
    // While a code is on its way the layer waits for the answer (a granted
    // reward is announced); back works again once the cover is gone.
    if (isCovered()) return;
    misc::playSe(9001);
    // Kept last because removal can destroy the layer; no member may be used after it.
    removeFromParentAndCleanup(true);
}
