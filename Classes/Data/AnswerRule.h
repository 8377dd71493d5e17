// The one reading rule for every server answer the player stores apply.
//
// An answer is applied whole or not at all: the flow asks accept() first and,
// when it says no, shows its error dialog and changes no store. accept() says
// no when
//   - the answer is not an object, or carries a non-zero number "errcode"
//     (a refusal sent with status 200);
//   - "playerdata", "othersdata" or "data" is present and not an object;
//   - a record or list at the top that a screen reads ("info",
//     "playerfriendgauge", "cleared_stages", "raid", "messages", ...) is
//     present and of another shape than its table says;
//   - a record member ("playerstatus", "playeraccount", ...) is present and
//     not an object, or one of its numbers is not a count (below);
//   - a list member is present and not an array (null included), or one of
//     its rows is not an object, or a row's key is missing or no text, or a
//     row member is of another type than the list declares, or a number
//     member is not a count;
//   - a list holds more rows than its limit: the holding limit that
//     "playerstatus" sends for it (the answer's own, else the held player's),
//     and never more than the documented bound of the list (kListBounds in
//     AnswerRule.cpp);
//   - a member the flow applies unconditionally (`required`, a path of names
//     from the top parted by dots: "playerdata.playercurrencies") is absent.
// A count is a finite JSON number from 0 to 2^31-1: quantities, levels,
// points and ids below 0 are refused, and so are numbers no 32-bit field can
// hold (2^31, 1e300). A member the flow reads only "when it is an array" may
// be absent: absent stays absent and changes nothing. Shown values above a
// display limit are bounded where they are shown (99999 Zelt coins).
//
// The lists of a login answer that are read while the text is read
// (PlayerdataRows) are held to the same rule: their readers note a row that
// breaks it (RecordRows::ListReader::broken()) and count the rows.
#pragma once

#include <initializer_list>

#include <picojson.h>

class PlayerdataRows;

namespace AnswerRule {

// A finite number from 0 to 2^31-1.
bool isCount(double number);
bool isCount(const picojson::value& value);

// The rule over a whole answer (above). `required` names the members the flow
// applies whatever they hold. `lists` are the rows
// read while the text was read (the tree then holds empty lists there).
bool accept(const picojson::value& answer, std::initializer_list<const char*> required = {},
            const PlayerdataRows* lists = nullptr);

// A refusal the flow still reads (the holdings the server sends with its
// "errcode"): a number "errcode", and every other member held to the rule.
bool acceptRefusal(const picojson::value& answer);

// The largest number of rows the list may hold in this answer (see above);
// 0 for a list the rule does not know.
int rowLimit(const char* list, const picojson::value& answer);

}  // namespace AnswerRule
