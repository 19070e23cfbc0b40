/*
 * Turns a fixed table of commands into the tool entries an MCP client lists, and runs a chosen
 * tool as its command. The table from specs passes once through buildTools, where listing shapes
 * each row into its public entry, and the outcome is kept by tools for the life of the process. A
 * call goes the other way: callTool adds the command name to the client's arguments, hands them to
 * protocol::handle, and gives the reply to boundedResult. That function shapes the reply with
 * resultOf or pictureResultOf and shortens its element list when the shaped result is too long.
 * The only state is the tool list, which is not changed once built.
 */
#include "mcp/tools.h"

#include <algorithm>
#include <utility>

#include "protocol/protocol.h"

namespace deskhand::mcp {

namespace {

// Joined into the descriptions of list_elements, find_elements and wait_for, because their reply
// schemas give els only as an array of unspecified objects or values. A change to what an element
// holds has to be told here, as the schemas will not show it.
constexpr std::string_view kElementKeys =
    "Each element is an object with role (its accessibility role, such as AXButton), label, "
    "value, placeholder, x and y (its top-left corner) and w and h (its size) in screen points, "
    "enabled, and secure (true for a password field, whose value is never read).";

// The type goes into the schema unchecked, so it has to be a JSON Schema type name such as
// "integer" or "object".
Json typed(std::string_view type, std::string_view description) {
  return {{"type", type}, {"description", description}};
}

// Arguments that are lists of words use this rather than typed("array", ...), so that the client
// also learns the type of the items.
Json strings(std::string_view description) {
  return {{"type", "array"}, {"items", {{"type", "string"}}}, {"description", description}};
}

// For the coordinates x and y, which share one origin and one default. The end point of a drag, x2
// and y2, has its own wording in specs because it matters to one kind only.
Json pointKey(std::string_view axis) {
  return typed("number", "Screen " + std::string(axis) +
                             " in points, origin at the top-left corner of the main display, y "
                             "growing downwards; 0 when omitted.");
}

// The argument finishes a sentence after a semicolon, so it starts in lower case and brings its
// own full stop: pid("required.") reads "Process id of the application to work on; required."
// Where leaving the pid out is the ordinary case, callers describe what giving it does instead.
Json pid(std::string_view whenOmitted) {
  return typed("integer", "Process id of the application to work on; " + std::string(whenOmitted));
}

// What a call does to the computer, from which annotations derives the client's hints. Queries are
// reads, even when they wait as wait_for does; menu, mouse, keyboard and press tools are acts;
// request_permission and open_app are asks, since they only put a request to the system and
// repeating it is harmless.
enum class Effect { reads, acts, asks };

// One row of the table in specs, filled by position. The properties, replyKeys and required fields
// have the same type, so two of them swapped would still compile and give a wrong schema.
struct Spec {
  // The name and the command are views of string literals, so they stay valid while the rest of
  // the row is moved from.
  std::string_view name;
  std::string_view cmd;
  Effect effect;
  std::string description;
  // These names reach the command unchanged through callTool, so a key spelt differently here
  // would be advertised to clients but not be the one the command reads.
  Json properties;  // the command's request keys
  // Null and an empty object differ: null marks a picture tool and suppresses the output schema,
  // while Json::object() still yields a schema, with just the ok and error keys that listing adds.
  Json replyKeys;   // what a successful reply holds besides "ok"; null: no output schema
  // Rows that leave this out get an empty array, meaning that no argument is mandatory. Being last
  // with a default is what lets them stop at replyKeys.
  Json required = Json::array();
};

// Reads gives readOnly true and openWorld false. Acts gives readOnly false, openWorld true,
// destructive true and idempotent false. Asks gives readOnly false, openWorld false, destructive
// false and idempotent true.
Json annotations(Effect effect) {
  // Acting tools reach into whatever application is on screen, which may reach anywhere.
  const bool reads = effect == Effect::reads;
  Json hints = {{"readOnlyHint", reads}, {"openWorldHint", effect == Effect::acts}};
  // In MCP these two hints have meaning only for a tool that is not read-only, so reading tools
  // leave them out.
  if (!reads) {
    hints["destructiveHint"] = effect == Effect::acts;
    hints["idempotentHint"] = effect == Effect::asks;
  }
  return hints;
}

// Takes the row by value so that its schemas can be moved into the entry instead of copied; the
// caller must have read what it needs from the row before handing it over.
Json listing(Spec spec) {
  Json entry = {{"name", spec.name},
                {"description", std::move(spec.description)},
                {"inputSchema",
                 {{"type", "object"},
                  {"properties", std::move(spec.properties)},
                  {"required", std::move(spec.required)}}},
                {"annotations", annotations(spec.effect)}};
  // A tool that declares an output schema has to return structured content that matches it, and
  // pictureResultOf returns none, so a picture tool must go without.
  if (spec.replyKeys.is_null()) return entry;
  Json replyKeys = std::move(spec.replyKeys);
  // Added here for each tool with a schema, so the rows in specs list just the keys of a
  // successful reply. Failed replies also go out as structured content, which is why error belongs
  // to the same schema.
  replyKeys["ok"] = typed("boolean", "false when the command failed; then error says why");
  replyKeys["error"] = typed("string", "why the command failed (a Chinese message)");
  // Only ok is required: a failed reply may lack the tool's own keys, and requiring them would
  // make that reply break the schema.
  entry["outputSchema"] = {
      {"type", "object"}, {"properties", std::move(replyKeys)}, {"required", {"ok"}}};
  return entry;
}

// Nullable as two single-type branches: clients that map schemas onto a dialect with one type
// per schema reject or mangle a list of types.
Json elementOrNull(std::string_view description) {
  // The inner braces matter: each branch is an object of its own inside an array. With one pair
  // fewer, the JSON library would read the two type pairs as a single object.
  return {{"anyOf", {{{"type", "object"}}, {{"type", "null"}}}}, {"description", description}};
}

// Keys that say a list of elements was cut to fit a client's size limit.
Json cutKeys(Json keys) {
  // The two names have to match those withElements writes. They stay optional in the schema
  // because a reply that fits the limit has neither.
  keys["omitted"] = typed("integer", "how many elements were left out to keep the result small");
  keys["note"] = typed("string", "present when elements were left out");
  return keys;
}

// The row order is the order in which tools are listed, so moving a row changes what clients see.
// Each key named as required must also stand among the row's properties. Conditions that a plain
// list of required keys cannot express, such as wait_for needing text or title or both, are told
// in the descriptions instead.
std::vector<Spec> specs() {
  // Shared by the element-listing rows, so that their app key is described in the same words.
  const Json appRecord = typed("object", "the application: id (bundle id), name, pid");
  return {
      {"check_permissions",
       "perms",
       Effect::reads,
       "Reports whether Deskhand may read other applications' interfaces (ax) and capture the "
       "screen (screen). Never shows a prompt.",
       Json::object(),
       {{"screen", typed("boolean", "screen capture allowed")},
        {"ax", typed("boolean", "accessibility allowed")}}},
      {"request_permission",
       "ask_perm",
       Effect::asks,
       "Asks the system to prompt the person at the computer for a permission. Returns at once, "
       "whether or not anything is granted; check with check_permissions afterwards.",
       {{"what", typed("string",
                       "\"screen\" for screen capture; anything else, or omitted, "
                       "asks for accessibility")}},
       Json::object()},
      {"list_apps",
       "apps",
       Effect::reads,
       "Lists the running applications (id, name, pid) and, for each search word given, the "
       "installed applications whose names match it, so that open_app can start them.",
       {{"want", strings("words to search the installed applications for; omitted or empty "
                         "lists only running applications")}},
       {{"apps", typed("array", "application records")}}},
      {"frontmost_pid",
       "front_pid",
       Effect::reads,
       "Returns the process id of the frontmost application, 0 when there is none.",
       Json::object(),
       {{"pid", typed("integer", "the frontmost application's pid, 0 when none")}}},
      {"front_window",
       "front",
       Effect::reads,
       "Returns the frontmost application, the title of its focused window and, for a web "
       "browser, the address of the page it shows.",
       Json::object(),
       {{"app", typed("object", "the application (empty when none is frontmost)")},
        {"title", typed("string", "the focused window's title")},
        {"url", typed("string", "the page address of a browser, else empty")}}},
      {"element_at",
       "at",
       Effect::reads,
       "Describes the interface element of any application under a screen point (role, label, "
       "value, rectangle in screen points, owning application). el is null when there is none.",
       {{"x", pointKey("x")}, {"y", pointKey("y")}},
       {{"el", elementOrNull("the element, or null")}}},
      {"element_at_in_app",
       "at_in",
       Effect::reads,
       "Like element_at, but looks only inside one application's interface.",
       {{"x", pointKey("x")},
        {"y", pointKey("y")},
        {"pid", pid("omitted: any application, as element_at.")}},
       {{"el", elementOrNull("the element, or null")}}},
      {"focused_element",
       "focused",
       Effect::reads,
       "Describes the element that has the keyboard focus. el is null when there is none.",
       {{"pid", pid("omitted: the focus of the whole system.")}},
       {{"el", elementOrNull("the element, or null")}}},
      {"list_elements",
       "elements",
       Effect::reads,
       "Lists what can be acted on in an application's focused window: buttons, fields, check "
       "boxes, links, cells and short texts, in reading order. " +
           std::string(kElementKeys) +
           " Click the middle of an element's rectangle to use it. Also returns the window "
           "title and the dialog in front, if any.",
       {{"pid", pid("omitted: the frontmost application.")},
        {"limit", typed("integer", "most elements to return; 150 when omitted")}},
       cutKeys({{"els", typed("array", "the elements")},
                {"app", appRecord},
                {"title", typed("string", "the window title")},
                {"dialog", typed("string",
                                 "the dialog or sheet in front: its title, 对话框 for an "
                                 "untitled dialog, 表单（sheet） for a sheet, empty for none")}})},
      {"find_elements",
       "find",
       Effect::reads,
       "Finds elements in every open window of an application whose label, text or placeholder "
       "contains a text (letter case, spaces and ellipses ignored), the focused window first. " +
           std::string(kElementKeys) + " front tells whether it is in the focused window.",
       {{"text", typed("string", "the text to look for; empty when omitted")},
        {"pid", pid("omitted: the frontmost application.")},
        {"limit", typed("integer", "most elements to return; 20 when omitted")}},
       cutKeys({{"els", typed("array", "the matching elements")},
                {"app", appRecord},
                {"title", typed("string", "the focused window's title")}}),
       {"text"}},
      {"menu_path",
       "menu_path",
       Effect::reads,
       "Resolves a path of menu titles in an application's menu bar without pressing anything "
       "(for example [\"File\", \"Save As…\"]; letter case, spaces and ellipses ignored). Returns "
       "the menu's own "
       "titles along the path and whether the last item is enabled; pass those titles as expect "
       "to press_menu.",
       {{"path", strings("menu titles from the menu bar down to the item")},
        {"pid", pid("omitted: the frontmost application.")}},
       {{"titles", typed("array", "the application's own titles along the path")},
        {"enabled", typed("boolean", "whether the last item can be chosen")}},
       {"path"}},
      {"press_menu",
       "menu",
       Effect::acts,
       "Chooses the menu item at a path of titles, but only when the path still resolves to "
       "exactly the titles given in expect (normally the titles menu_path returned); otherwise "
       "nothing is pressed and the error shows the current titles.",
       {{"path", strings("menu titles from the menu bar down to the item")},
        {"expect", strings("the titles menu_path returned for this path; without them nothing "
                           "is pressed")},
        {"pid", pid("omitted: the frontmost application.")}},
       {{"label", typed("string", "the item chosen")},
        {"titles", typed("array", "the titles along the path")}},
       {"path", "expect"}},
      {"mouse",
       "mouse",
       Effect::acts,
       "Moves, clicks, drags or scrolls the mouse at a point in screen points (origin at the "
       "top-left corner of the main display). kind: move, click, double, right (a right "
       "click), down and up (one press or release), dragmove (move with the left button "
       "held), drag (press at x,y, move to x2,y2, release), scroll (dy and dx lines at x,y).",
       {{"kind",
         typed("string", "one of move, click, double, right, down, up, dragmove, drag, scroll")},
        {"x", pointKey("x")},
        {"y", pointKey("y")},
        {"x2", typed("number", "drag: end point x in screen points; 0 when omitted")},
        {"y2", typed("number", "drag: end point y in screen points; 0 when omitted")},
        {"dy", typed("integer", "scroll: lines vertically, negative scrolls down; 0 when omitted")},
        {"dx", typed("integer", "scroll: lines horizontally; 0 when omitted")},
        {"button", typed("string", "down and up: \"right\" for the right button; left otherwise")},
        {"clicks", typed("integer", "down and up: click count 1 to 3; 1 when omitted")},
        {"mods", typed("string", "down and up: held modifiers such as \"cmd+shift\"")},
        {"pid", pid("given: the events go to that application only; omitted: to the whole "
                    "system.")}},
       Json::object(),
       {"kind"}},
      {"type_text",
       "type",
       Effect::acts,
       "Types a text into whatever has the keyboard focus, by pasting it (the clipboard is "
       "restored afterwards), or where the clipboard may not be read without asking the user, "
       "by sending the characters as key events (the clipboard is left alone). Use key for "
       "shortcuts and single keys.",
       {{"text", typed("string", "the text to type; empty when omitted")},
        {"pid", pid("given: the text goes to that application only; omitted: to the whole "
                    "system.")}},
       Json::object(),
       {"text"}},
      {"key",
       "key",
       Effect::acts,
       "Presses one key combination, such as \"cmd+s\", \"return\", \"shift+tab\" or \"f5\". "
       "Modifiers: cmd (also command, meta, super, win), ctrl, alt (option), shift; on Linux, "
       "cmd and its other names press Ctrl, so \"cmd+s\" saves there too. Keys: letters, "
       "digits, punctuation, return, tab, space, delete, escape, arrows (left, right, up, "
       "down), home, end, pageup, pagedown, f1 to f12.",
       {{"keys", typed("string", "the combination, parts joined by +")},
        {"pid", pid("given: the key goes to that application only; omitted: to the whole "
                    "system.")}},
       Json::object(),
       {"keys"}},
      {"open_app",
       "open",
       Effect::asks,
       "Opens an application, or brings it to the front when it runs, given its bundle id or "
       "its name (as list_apps shows them). Opens applications only, never files or addresses; "
       "returns as soon as the launch is requested.",
       {{"id", typed("string", "the application's bundle id; empty when omitted")},
        {"name", typed("string", "the application's name, used when id is empty")},
        {"background", typed("boolean",
                             "true: make sure it runs without bringing it to the "
                             "front; false when omitted")}},
       Json::object()},
      {"app_window",
       "win",
       Effect::reads,
       "Returns an application's front window: its number (id), title and rectangle (x, y, w, "
       "h) in screen points.",
       {{"pid", pid("omitted: the first running application with the bundle id given as id.")},
        {"id", typed("string", "bundle id of the application, used when pid is omitted")}},
       {{"win", typed("object", "the window: id, x, y, w, h, title")}}},
      {"press",
       "press",
       Effect::acts,
       "Presses what is at a screen point in an application: the element's own press action "
       "when it has one, else gives it the keyboard focus, else clicks the point. Returns the "
       "element and how it was pressed.",
       {{"pid", pid("required.")},
        {"x", pointKey("x")},
        {"y", pointKey("y")},
        {"double", typed("boolean", "press twice (a double click); false when omitted")}},
       {{"el", typed("object", "how (press, focus or event) and the element pressed")}},
       {"pid"}},
      {"wait_for",
       "wait",
       Effect::reads,
       "Waits until an application's interface answers: an element whose label, text or "
       "placeholder contains text appears (or, with gone, no such element is left), and/or the "
       "focused window's title contains title; matched as find_elements matches. Wakes on the "
       "application's own change events, so it answers as soon as the interface has changed; "
       "ms is 0 when the condition already held. Fails with an error saying what was awaited "
       "when the time runs out. " +
           std::string(kElementKeys),
       {{"text", typed("string", "text of an element to wait for; give text or title or both")},
        {"gone", typed("boolean",
                       "true: wait until no element matches text any more; false "
                       "when omitted")},
        {"title", typed("string", "text the focused window's title is to contain")},
        {"ms", typed("integer", "longest wait in milliseconds, 0 to 60000; 5000 when omitted")},
        {"pid", pid("omitted: the frontmost application.")}},
       cutKeys({{"ms", typed("integer", "milliseconds waited, 0 when it held at once")},
                {"els", Json{{"type", "array"},
                             {"items", {{"type", "object"}}},
                             {"description", "the matching elements, when text was to appear"}}},
                {"app", appRecord},
                {"title", typed("string", "the focused window's title")}})},
      {"screenshot",
       "shot",
       Effect::reads,
       "Takes a picture of an application's front window, or of the whole main display, to see "
       "what accessibility does not describe (images, charts, custom controls) or to check what "
       "an action did. With marks, each element list_elements would list is outlined and "
       "numbered on the picture, and the text lists those elements with their number n. The "
       "text also gives x, y (the screen point of the picture's top-left corner) and scale "
       "(picture pixels per screen point): picture pixel (px, py) is the screen point "
       "(x + px / scale, y + py / scale); act on screen points.",
       {{"pid", pid("omitted: the frontmost application.")},
        {"screen", typed("boolean",
                         "true: the whole main display instead of the front window; "
                         "false when omitted")},
        {"marks", typed("boolean",
                        "true: outline and number the window's actionable elements; "
                        "false when omitted")},
        {"limit", typed("integer", "most elements to mark; 150 when omitted")},
        {"fmt", typed("string", "\"jpeg\" or \"png\"; jpeg when omitted")},
        {"max",
         typed("integer", "the picture's longest side in pixels, 64 to 4096; 1568 when omitted")}},
       nullptr},
  };
}

std::vector<Tool> buildTools() {
  std::vector<Tool> built;
  // The temporary vector lives until the loop ends, so its rows can be taken by reference and
  // moved from.
  for (Spec& spec : specs()) {
    // Whether the tool returns a picture is read before the row is moved on the next line. A
    // moved-from Json is null, so reading it afterwards would mark each tool as a picture tool.
    Tool tool{std::string(spec.name), std::string(spec.cmd), {}, spec.replyKeys.is_null()};
    tool.listing = listing(std::move(spec));
    built.push_back(std::move(tool));
  }
  return built;
}

// Counts bytes, not characters, with the same dump settings used to write the answer out, so the
// measure agrees with what is sent. Without the replace handler, dump would throw on text that is
// not valid UTF-8.
std::size_t resultSize(const Json& result) {
  return result.dump(-1, ' ', false, Json::error_handler_t::replace).size();
}

// The reply appears twice, as JSON text for clients that read only content and as structured
// content for the others. An element therefore costs over twice its own size, which is why limits
// are checked on the shaped result and not on the reply.
Json resultOf(const Json& reply) {
  const auto error = reply.find("error");
  // A reply without ok counts as failed, so a success has to be stated.
  const bool failed = !reply.value("ok", false);
  // A failure shows its bare message, which is easier to read than JSON. If the error is absent or
  // not a string, the whole reply is shown instead, so the client still gets what there is.
  const std::string text = failed && error != reply.end() && error->is_string()
                               ? error->get<std::string>()
                               : reply.dump(-1, ' ', false, Json::error_handler_t::replace);
  // The extra pair of braces makes content an array holding one object, as MCP expects; without it
  // content would be the object itself.
  Json result = {{"content", {{{"type", "text"}, {"text", text}}}}, {"structuredContent", reply}};
  if (failed) result["isError"] = true;
  return result;
}

// The reply with only the first `kept` of its elements, saying how many it left out.
Json withElements(const Json& reply, std::size_t kept, std::size_t resultLimit) {
  // Starts from a full copy so that the other keys, such as app and title, survive the cut.
  Json cut = reply;
  // Refers to the original reply, because the copy's list is replaced on the next line while the
  // full count is still needed. The key must exist, which boundedResult has checked.
  const Json& all = reply["els"];
  // Building from a range gives an array even when kept is 0, so els never turns into null. kept
  // must not exceed the list's size, or the range would run past its end.
  cut["els"] = Json(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(kept));
  // Unsigned, so it relies on kept being at most the size. With 300 elements and 120 kept it is
  // 180, and the note reads "Only the first 120 of 300 elements are listed (180 left out)".
  const std::size_t omitted = all.size() - kept;
  cut["omitted"] = omitted;
  cut["note"] = "Only the first " + std::to_string(kept) + " of " + std::to_string(all.size()) +
                " elements are listed (" + std::to_string(omitted) +
                " left out) to keep the result under " + std::to_string(resultLimit) +
                " bytes; narrow the request with find_elements or a smaller limit.";
  return cut;
}

// The picture as an image item and the other keys as text; a failure as its error text.
Json pictureResultOf(const Json& reply) {
  // The failure carries no structured content either, so a picture tool's results have one form
  // throughout. A missing error gives an empty text.
  if (!reply.value("ok", false)) {
    return {{"content", {{{"type", "text"}, {"text", reply.value("error", "")}}}},
            {"isError", true}};
  }
  // Works on a copy, since the picture and its type are still read from the reply below. Leaving
  // them in the copy would send the picture a second time, as text.
  Json rest = reply;
  rest.erase("img");
  rest.erase("mime");
  // A successful reply must hold img and mime: looking up a missing key in a constant Json has no
  // fallback.
  return {
      {"content",
       {{{"type", "image"}, {"data", reply["img"]}, {"mimeType", reply["mime"]}},
        {{"type", "text"}, {"text", rest.dump(-1, ' ', false, Json::error_handler_t::replace)}}}}};
}

// Taking the shaping function as a parameter lets both kinds of tool share one cut, each measured
// in the form it is sent in. Only els is ever shortened; a result that is long for another reason
// comes back whole.
Json boundedResult(const Json& reply, std::size_t resultLimit, Json (*shape)(const Json&)) {
  Json result = shape(reply);
  const auto els = reply.find("els");
  if (resultSize(result) <= resultLimit || els == reply.end() || !els->is_array()) return result;
  // The most elements whose result still fits: the size grows with the count.
  std::size_t fits = 0;
  // The search keeps fits as a count that is accepted and over as one that is too many. The full
  // list has just been measured as too long, so it is the first upper bound; zero is the floor and
  // is not measured.
  std::size_t over = els->size();
  while (over - fits > 1) {
    // Since the bounds are at least 2 apart, the middle lies strictly between them and each round
    // narrows the gap. With 10 elements of which 7 fit, it tries 5 (fits), 7 (fits) and 8 (too
    // many), then stops with fits at 7.
    const std::size_t middle = fits + (over - fits) / 2;
    (resultSize(shape(withElements(reply, middle, resultLimit))) <= resultLimit ? fits : over) =
        middle;
  }
  // Built anew because the search keeps only counts, not the results it measured.
  return shape(withElements(reply, fits, resultLimit));
}

}  // namespace

// Built on the first call; the language makes that initialisation happen once even if threads
// arrive together. Later calls return the same vector.
const std::vector<Tool>& tools() {
  static const std::vector<Tool> all = buildTools();
  return all;
}

// Compares names exactly, including letter case. The pointer refers into the static list, so it
// stays valid for the rest of the run and the caller must not free it.
const Tool* findTool(std::string_view name) {
  const auto& all = tools();
  const auto found =
      std::find_if(all.begin(), all.end(), [&](const Tool& tool) { return tool.name == name; });
  return found == all.end() ? nullptr : &*found;
}

// Keys the client omitted are not filled in here, so the defaults named in the descriptions are
// left to the command. Arguments must be an object or null; null becomes an object when the
// command name is added, and another type makes the JSON library throw.
Json callTool(Platform& os, const Tool& tool, const Json& arguments,
              const protocol::KeepGoing& keepGoing, std::size_t resultLimit) {
  Json request = arguments;
  // Set after the arguments are copied, so that an argument called cmd is overwritten and the tool
  // runs its own command whatever the client sent.
  request["cmd"] = tool.cmd;
  // The shape follows the same flag that decided whether the tool was listed with an output
  // schema, which keeps the results in line with what was advertised.
  return boundedResult(protocol::handle(os, request, keepGoing), resultLimit,
                       tool.picture ? pictureResultOf : resultOf);
}

}  // namespace deskhand::mcp
