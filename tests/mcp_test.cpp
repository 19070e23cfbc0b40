// The MCP front in process: JSON-RPC exchanges of both protocol eras over the simulated desktop,
// the tool listing, tool calls against the line protocol's own replies, and bounded results.
#include "mcp/mcp.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "mcp/tools.h"
#include "protocol/protocol.h"
#include "reading_desktop.h"
#include "tests/support/child_process.h"

namespace deskhand::testing {
namespace {

// Expected values at JSON pointers into an answer; kAbsent says the pointer must not resolve.
using Expectations = std::vector<std::pair<std::string, Json>>;
// An ordinary string serves as the marker, so a table cannot expect this very string as a real
// value.
const Json kAbsent = "<absent>";

// One line sent to the session and what must come back. An empty list of expectations is not the
// same as an absent one: it still requires an answer, with only its "jsonrpc" version checked.
struct Exchange {
  std::string line;
  std::optional<Expectations> answer;  // absent: no message comes back
};

// The description of a simulated desktop with one window and two buttons. Tests build a fresh
// Desktop from it, and some add keys such as "input" or "permissions" to their copy first.
Json editor() {
  return editorDesktop({window("w", "Report", {button("Save"), button("Close")})}, "w");
}

// Feeds the lines to a single session in order, so what an earlier line sets up, such as a
// handshake, still holds for the later ones. Reordering a table can change its answers. The first
// missing or unexpected answer ends the run, since what follows may depend on it.
void run(const std::vector<Exchange>& exchanges) {
  Desktop desktop(editor());
  mcp::Session session(desktop.os());
  for (const Exchange& exchange : exchanges) {
    const auto answer = session.receive(exchange.line);
    ASSERT_EQ(answer.has_value(), exchange.answer.has_value()) << exchange.line;
    if (!answer) continue;
    EXPECT_EQ((*answer)["jsonrpc"], "2.0") << exchange.line;
    for (const auto& [pointer, expected] : *exchange.answer) {
      const Json::json_pointer at(pointer);
      if (expected == kAbsent) {
        EXPECT_FALSE(answer->contains(at)) << exchange.line << " has " << pointer;
      } else {
        // Presence is asserted before the lookup, so a missing key is reported with its line and
        // pointer instead of ending in a failed lookup.
        ASSERT_TRUE(answer->contains(at)) << exchange.line << " lacks " << pointer;
        EXPECT_EQ((*answer)[at], expected) << exchange.line << " at " << pointer;
      }
    }
  }
}

std::string request(const Json& id, const std::string& method, const Json& params) {
  Json message = {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}};
  // Null stands for no parameters at all: the key is left out of the message rather than sent as
  // null.
  if (!params.is_null()) message["params"] = params;
  return message.dump();
}

// JSON arrays compare in order, so the server must report its versions in exactly this sequence,
// newest first.
const Json kSupported = {"2026-07-28", "2025-11-25", "2025-06-18", "2025-03-26", "2024-11-05"};

// Before "initialize" the session answers "ping" but refuses "tools/list" with -32602. An unknown
// version such as 1999-01-01 is answered with 2025-11-25, while a supported one is echoed back,
// even in a second "initialize" on the same session.
TEST(McpExchange, HandshakeEraServesAfterInitialize) {
  const Json call = {{"name", "frontmost_pid"}, {"arguments", Json::object()}};
  // Two kinds of failure are kept apart. A command that runs and fails, like "press" without an
  // application, is a result with "isError" and the reason as its text. A call that cannot be
  // dispatched, because of an unknown tool, a missing name or arguments that are not an object, is
  // a JSON-RPC error without a result. Success leaves "isError" out altogether instead of sending
  // false.
  run({
      {request(1, "tools/list", nullptr),
       Expectations{{"/id", 1}, {"/error/code", -32602}, {"/result", kAbsent}}},
      {request(2, "ping", nullptr), Expectations{{"/result", Json::object()}}},
      {request(3, "initialize", {{"protocolVersion", "1999-01-01"}}),
       Expectations{{"/result/protocolVersion", "2025-11-25"}}},
      {request("i", "initialize",
               {{"protocolVersion", "2025-06-18"},
                {"capabilities", Json::object()},
                {"clientInfo", {{"name", "test"}, {"version", "1"}}}}),
       Expectations{{"/id", "i"},
                    {"/result/protocolVersion", "2025-06-18"},
                    {"/result/capabilities", {{"tools", Json::object()}}},
                    {"/result/serverInfo/name", "deskhand"},
                    {"/result/serverInfo/version", DESKHAND_PROJECT_VERSION}}},
      {R"({"jsonrpc":"2.0","method":"notifications/initialized"})", std::nullopt},
      {request(4, "tools/call", call),
       Expectations{{"/result/structuredContent", {{"ok", true}, {"pid", kPid}}},
                    {"/result/content/0/type", "text"},
                    {"/result/content/0/text", R"({"ok":true,"pid":42})"},
                    {"/result/isError", kAbsent},
                    {"/result/resultType", kAbsent}}},
      {request(5, "tools/call", {{"name", "press"}, {"arguments", {{"x", 1}}}}),
       Expectations{{"/result/isError", true},
                    {"/result/content/0/text", "没说是哪个应用"},
                    {"/result/structuredContent/error", "没说是哪个应用"}}},
      {request(6, "tools/call", {{"name", "verify_owner"}}),
       Expectations{{"/error/code", -32602}, {"/result", kAbsent}}},
      {request(7, "tools/call", {{"arguments", Json::object()}}),
       Expectations{{"/error/code", -32602}}},
      {request(8, "tools/call", {{"name", "key"}, {"arguments", {"cmd+s"}}}),
       Expectations{{"/error/code", -32602}}},
      {request(9, "resources/list", nullptr), Expectations{{"/id", 9}, {"/error/code", -32601}}},
      {request(10, "tools/list", {1, 2}), Expectations{{"/error/code", -32602}}},
      {R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":4}})",
       std::nullopt},
  });
}

TEST(McpExchange, MalformedMessagesAreAnsweredOrIgnoredAsJsonRpcSays) {
  // Text that does not parse gives -32700, and JSON that is no valid request gives -32600, a batch
  // array included. The answer repeats the request's id where that is usable, as with 3 and 4, and
  // otherwise carries null: the boolean id counts as unusable. No handshake comes first, so these
  // checks do not depend on one.
  run({
      {R"({"jsonrpc":"2.0","id":1,"method":)",
       Expectations{{"/id", nullptr}, {"/error/code", -32700}}},
      {"not json", Expectations{{"/error/code", -32700}}},
      {R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])",
       Expectations{{"/id", nullptr}, {"/error/code", -32600}}},
      {"42", Expectations{{"/error/code", -32600}}},
      {R"({"jsonrpc":"2.0","id":true,"method":"ping"})",
       Expectations{{"/id", nullptr}, {"/error/code", -32600}}},
      {R"({"jsonrpc":"1.0","id":3,"method":"ping"})",
       Expectations{{"/id", 3}, {"/error/code", -32600}}},
      {R"({"jsonrpc":"2.0","id":4,"method":7})", Expectations{{"/id", 4}, {"/error/code", -32600}}},
      // A response or a notification gets nothing back, whatever it holds.
      {R"({"jsonrpc":"2.0","id":5,"result":{}})", std::nullopt},
      {R"({"jsonrpc":"2.0","method":"notifications/whatever"})", std::nullopt},
      {"", std::nullopt},
      {"  ", std::nullopt},
  });
}

// The version is taken as any JSON value, not as a string, so that a test can also send a number
// in its place.
Json meta(const Json& version) {
  return {{"io.modelcontextprotocol/protocolVersion", version},
          {"io.modelcontextprotocol/clientCapabilities", Json::object()}};
}

TEST(McpExchange, PerRequestEraNeedsVersionAndCapabilitiesOnEveryRequest) {
  // Parameters that hold nothing but the "_meta" block; the two tool calls below start as copies
  // of it and add their own keys.
  const Json modern = {{"_meta", meta("2026-07-28")}};
  Json call = modern;
  call["name"] = "frontmost_pid";
  Json failingCall = modern;
  failingCall["name"] = "key";
  failingCall["arguments"] = {{"keys", "hyper+q"}};
  // Has a supported version but lacks the capabilities, so that a refusal can only be due to the
  // missing key.
  Json noCapabilities = {{"_meta", {{"io.modelcontextprotocol/protocolVersion", "2026-07-28"}}}};
  // No "initialize" is sent: each request stands on its own, so request 6, without "_meta", is
  // refused although five before it were served. An unsupported version gets -32022 with the list
  // to choose from, whereas a version that is not a string is plain bad parameters, -32602. In the
  // pointers, "~1" is the escape for a slash inside a key, so
  // "io.modelcontextprotocol~1serverInfo" names the single key
  // "io.modelcontextprotocol/serverInfo".
  run({
      {request(1, "server/discover", modern),
       Expectations{
           {"/result/resultType", "complete"},
           {"/result/supportedVersions", kSupported},
           {"/result/capabilities", {{"tools", Json::object()}}},
           {"/result/_meta/io.modelcontextprotocol~1serverInfo/name", "deskhand"},
           {"/result/_meta/io.modelcontextprotocol~1serverInfo/version", DESKHAND_PROJECT_VERSION},
           {"/result/cacheScope", "public"}}},
      {request(2, "tools/list", modern), Expectations{{"/result/resultType", "complete"},
                                                      {"/result/tools/0/name", "check_permissions"},
                                                      {"/result/cacheScope", "public"}}},
      {request(3, "tools/call", call),
       Expectations{{"/result/resultType", "complete"},
                    {"/result/structuredContent", {{"ok", true}, {"pid", kPid}}}}},
      {request(4, "tools/call", failingCall),
       Expectations{{"/result/resultType", "complete"},
                    {"/result/isError", true},
                    {"/result/content/0/text", "不认识的键：hyper"}}},
      {request(5, "ping", modern), Expectations{{"/result/resultType", "complete"}}},
      {request(6, "tools/list", nullptr), Expectations{{"/error/code", -32602}}},
      {request(7, "tools/list", {{"_meta", Json::object()}}),
       Expectations{{"/error/code", -32602}}},
      {request(8, "tools/list", noCapabilities), Expectations{{"/error/code", -32602}}},
      {request(9, "tools/list", {{"_meta", meta("1900-01-01")}}),
       Expectations{{"/error/code", -32022},
                    {"/error/data/supported", kSupported},
                    {"/error/data/requested", "1900-01-01"}}},
      {request(10, "tools/list", {{"_meta", meta(20260728)}}),
       Expectations{{"/error/code", -32602}}},
      // A handshake version named per request is served with that version's results.
      {request(11, "tools/list", {{"_meta", meta("2025-11-25")}}),
       Expectations{{"/result/resultType", kAbsent}, {"/result/ttlMs", kAbsent}}},
  });
}

TEST(McpTools, ListsOneToolPerCommandInAStableOrderWithHonestHints) {
  // Pairs each tool's name with its expected read-only hint. The position counts as well: a new
  // tool must be entered here at the same place as in the server's listing.
  const std::vector<std::pair<std::string, bool>> readOnly = {
      {"check_permissions", true},
      {"request_permission", false},
      {"list_apps", true},
      {"frontmost_pid", true},
      {"front_window", true},
      {"element_at", true},
      {"element_at_in_app", true},
      {"focused_element", true},
      {"list_elements", true},
      {"find_elements", true},
      {"menu_path", true},
      {"press_menu", false},
      {"mouse", false},
      {"type_text", false},
      {"key", false},
      {"open_app", false},
      {"app_window", true},
      {"press", false},
      {"wait_for", true},
      {"screenshot", true},
  };
  const auto& tools = mcp::tools();
  // Equal sizes are asserted first because the loop uses one index for both lists.
  ASSERT_EQ(tools.size(), readOnly.size());
  for (std::size_t i = 0; i < tools.size(); ++i) {
    const Json& listing = tools[i].listing;
    EXPECT_EQ(listing["name"], readOnly[i].first);
    EXPECT_EQ(listing["annotations"]["readOnlyHint"], readOnly[i].second) << readOnly[i].first;
    EXPECT_FALSE(listing["description"].get<std::string>().empty());
    EXPECT_EQ(listing["inputSchema"]["type"], "object");
    // Every key a tool names is described, and every required key is one it names.
    for (const auto& [key, schema] : listing["inputSchema"]["properties"].items()) {
      EXPECT_TRUE(schema.contains("type")) << readOnly[i].first << "." << key;
      EXPECT_FALSE(schema.value("description", "").empty()) << readOnly[i].first << "." << key;
    }
    // A required key without a matching property would demand an argument that the schema never
    // describes.
    for (const Json& key : listing["inputSchema"]["required"]) {
      EXPECT_TRUE(listing["inputSchema"]["properties"].contains(key.get<std::string>()));
    }
  }
}

// Every schema node has exactly one type, or is a choice of nodes that each have one: clients that
// map tool schemas onto a single-type dialect reject a list of types or a node without a type.
void expectPortable(const Json& schema, const std::string& path) {
  // A choice node must leave the type to its alternatives, each of which is checked in turn. The
  // function returns here, so a choice node's own properties or items are not visited.
  if (const auto anyOf = schema.find("anyOf"); anyOf != schema.end()) {
    EXPECT_FALSE(schema.contains("type")) << path;
    for (std::size_t i = 0; i < anyOf->size(); ++i) {
      expectPortable((*anyOf)[i], path + ".anyOf[" + std::to_string(i) + "]");
    }
    return;
  }
  // The ASSERT ends only this node's check; its siblings are still visited by the caller's loop.
  // The path names the node in the message, for example "press.inputSchema.x", with "[]" added for
  // the items of an array.
  ASSERT_TRUE(schema.contains("type")) << path << " has no type";
  // A list of types such as ["string", "null"] is an array and fails here; it has to be written as
  // a choice instead.
  EXPECT_TRUE(schema["type"].is_string()) << path << " has " << schema["type"];
  if (const auto properties = schema.find("properties"); properties != schema.end()) {
    for (const auto& [key, property] : properties->items()) {
      expectPortable(property, path + "." + key);
    }
  }
  if (const auto items = schema.find("items"); items != schema.end()) {
    expectPortable(*items, path + "[]");
  }
}

TEST(McpTools, SchemasGiveEveryValueOneType) {
  for (const mcp::Tool& tool : mcp::tools()) {
    for (const char* which : {"inputSchema", "outputSchema"}) {
      // The output schema is optional: "screenshot", for one, has none.
      if (tool.listing.contains(which))
        expectPortable(tool.listing[which], tool.name + "." + which);
    }
  }
}

// A tool call is the command itself: the same reply and the same effects as the line protocol.
TEST(McpTools, CallsRunTheCommandsOwnWork) {
  // The outcome of each call is not stated here. Success or failure, the tool must agree with the
  // line protocol, so a call that is refused is as useful in this table as one that works.
  const std::vector<std::pair<std::string, Json>> calls = {
      {"key", {{"keys", "cmd+shift+s"}, {"pid", kPid}}},
      {"mouse", {{"kind", "drag"}, {"x", 5}, {"y", 6}, {"x2", 50.5}, {"y2", 60}}},
      {"type_text", {{"text", "héllo\nworld"}}},
      {"press", {{"pid", kPid}, {"x", 20}, {"y", 30}, {"double", true}}},
      {"list_elements", {{"limit", 1}}},
      {"find_elements", {{"text", "clo"}}},
      {"open_app", {{"id", "/etc/passwd"}}},
      {"request_permission", {{"what", "screen"}}},
  };
  for (const auto& [name, arguments] : calls) {
    // Each route gets its own desktop built from the same description, so the effects of one
    // cannot show up in the other's reply or journal.
    Desktop viaTool(editor());
    const Json result = mcp::callTool(viaTool.os(), *mcp::findTool(name), arguments);
    Desktop viaLine(editor());
    Json request = arguments;
    // The line request is the tool's arguments plus the command name, so argument names must be
    // the same in both protocols.
    request["cmd"] = mcp::findTool(name)->cmd;
    const Json reply = protocol::handle(viaLine.os(), request);
    EXPECT_EQ(result["structuredContent"], reply) << name;
    // An absent "isError" counts as false, so the flag must be present and true exactly when the
    // reply's "ok" is false.
    EXPECT_EQ(result.value("isError", false), !reply["ok"].get<bool>()) << name;
    // Equal replies could hide different actions; equal journals show that both routes did the
    // same things to the desktop.
    EXPECT_EQ(viaTool.sim().journal(), viaLine.sim().journal()) << name;
  }
}

// Where the desktop takes no input, the acting tools are tool errors whose text says why.
TEST(McpTools, ActingWhereNothingTakesInputIsAToolError) {
  Json withoutInput = editor();
  // Replaces only the input part of the description; the window and its buttons remain, so the
  // failures come from the missing input and not from an empty desktop.
  withoutInput["input"] = {{"events", false}, {"why", "noDisplay"}};
  const std::vector<std::pair<std::string, Json>> calls = {
      {"mouse", {{"kind", "click"}, {"x", 5}, {"y", 6}}},
      {"key", {{"keys", "cmd+s"}, {"pid", kPid}}},
      {"type_text", {{"text", "hello"}}},
      {"press", {{"pid", kPid}, {"x", 5000}, {"y", 5000}}},
  };
  for (const auto& [name, arguments] : calls) {
    Desktop desktop(withoutInput);
    const Json result = mcp::callTool(desktop.os(), *mcp::findTool(name), arguments);
    EXPECT_EQ(result.value("isError", false), true) << name;
    EXPECT_EQ(result["content"][0]["text"], "这个桌面不接受输入（没有图形显示），什么都没做")
        << name;
  }
}

// Builds a window with as many buttons as asked. The number keeps the labels distinct, and the 40
// added letters make each record long: "Button number 0" grows from 15 characters to 55, so that
// leaving out elements shortens the result noticeably.
Json crowdedDesktop(int buttons) {
  Json children = Json::array();
  for (int i = 0; i < buttons; ++i) {
    children.push_back(button("Button number " + std::to_string(i) + std::string(40, 'x')));
  }
  return editorDesktop({window("w", "Crowded", std::move(children))}, "w");
}

TEST(McpTools, CutsElementListsToTheResultLimitAndSaysHowManyWereLeftOut) {
  Desktop desktop(crowdedDesktop(30));
  const mcp::Tool& tool = *mcp::findTool("list_elements");
  // Called without a limit of its own, so all 30 elements must fit within the default one; this
  // result is the measure for the cuts below.
  const Json whole = mcp::callTool(desktop.os(), tool, Json::object());
  ASSERT_EQ(whole["structuredContent"]["els"].size(), 30u);
  EXPECT_FALSE(whole["structuredContent"].contains("omitted"));

  const std::size_t wholeSize = whole.dump().size();
  std::size_t keptBefore = 0;
  // The limits are fractions of the measured size, so they stay below it when the record format
  // changes. They must rise, because each round's count is compared with that of the round before.
  for (const std::size_t limit : {wholeSize / 8, wholeSize / 3, wholeSize * 2 / 3}) {
    const Json cut = mcp::callTool(desktop.os(), tool, Json::object(), {}, limit);
    // The limit covers the whole serialized result, in which the reply appears twice: as
    // structured content and again as text.
    EXPECT_LE(cut.dump().size(), limit);
    const Json& reply = cut["structuredContent"];
    const std::size_t kept = reply["els"].size();
    EXPECT_LT(kept, 30u) << limit;
    // What was kept and what was left out must add up to 30: with 12 elements kept, "omitted" is
    // 18 and the note contains "18 left out".
    EXPECT_EQ(reply.value("omitted", Json()), 30 - kept) << limit;
    EXPECT_NE(reply.value("note", "").find(std::to_string(30 - kept) + " left out"),
              std::string::npos);
    // A tight limit may leave no element at all, which is allowed. Where some remain, the first
    // must still be the first of the full list.
    if (kept > 0) {
      EXPECT_EQ(reply["els"][0], whole["structuredContent"]["els"][0]);
    }
    EXPECT_EQ(cut["content"][0]["text"], reply.dump()) << "text and structure differ";
    EXPECT_GE(kept, keptBefore) << "a larger limit keeps fewer elements";
    keptBefore = kept;
  }
  // After the loop this holds the count for the largest limit, so a cut that always dropped
  // everything would fail here.
  EXPECT_GT(keptBefore, 0u);
}

// A picture is an image item beside a text of the other keys: clients that drop images from
// results with structured content get none, and no output schema asks for one.
TEST(McpTools, ScreenshotIsAnImageAndATextWithoutStructuredContent) {
  const mcp::Tool& tool = *mcp::findTool("screenshot");
  EXPECT_FALSE(tool.listing.contains("outputSchema"));
  Json desktop = editor();
  desktop["permissions"] = {{"screen", true}};
  // Gives the simulated desktop a window of 300 by 200 points owned by the same process that both
  // requests name.
  desktop["windows"] = {
      {{"kCGWindowOwnerPID", kPid},
       {"kCGWindowLayer", 0},
       {"kCGWindowNumber", 3},
       {"kCGWindowBounds", {{"X", 0}, {"Y", 0}, {"Width", 300}, {"Height", 200}}}}};
  Desktop viaTool(desktop);
  const Json result =
      mcp::callTool(viaTool.os(), tool, {{"marks", true}, {"fmt", "png"}, {"pid", kPid}});
  Desktop viaLine(desktop);
  // Not const, because the picture's keys are erased from it further down.
  Json reply = protocol::handle(viaLine.os(),
                                {{"cmd", "shot"}, {"marks", true}, {"fmt", "png"}, {"pid", kPid}});
  ASSERT_EQ(reply["ok"], true) << reply.dump();
  EXPECT_FALSE(result.contains("structuredContent"));
  EXPECT_FALSE(result.contains("isError"));
  ASSERT_EQ(result["content"].size(), 2u);
  // The image item must carry the very data of the line protocol's reply, which also requires two
  // equal desktops to give identical pictures.
  EXPECT_EQ(result["content"][0],
            Json({{"type", "image"}, {"data", reply["img"]}, {"mimeType", "image/png"}}));
  // The image item already holds these two keys; without them the rest of the reply must equal the
  // text item.
  reply.erase("img");
  reply.erase("mime");
  EXPECT_EQ(result["content"][1]["type"], "text");
  // The text is parsed before comparing, so neither spacing nor the order of keys matters.
  EXPECT_EQ(Json::parse(result["content"][1]["text"].get<std::string>()), reply);
  // With marks on, the simulated window's two buttons, "Save" and "Close", are listed beside the
  // picture.
  EXPECT_EQ(reply["els"].size(), 2u);

  // The same desktop without the screen permission: a refusal is a text whose words name the
  // screen recording permission, again without structured content.
  desktop["permissions"] = {{"screen", false}};
  Desktop refused(desktop);
  const Json failed = mcp::callTool(refused.os(), tool, Json::object());
  EXPECT_EQ(failed["isError"], true);
  EXPECT_FALSE(failed.contains("structuredContent"));
  EXPECT_EQ(failed["content"][0]["type"], "text");
  EXPECT_NE(failed["content"][0]["text"].get<std::string>().find("屏幕录制"), std::string::npos);
}

// The binary: MCP on stdout only, a tool call reaching the simulated desktop, status 0 at EOF.
TEST(McpServer, ServesStdioAndEndsAtEndOfInput) {
  const std::string journalPath = tempPath("journal.jsonl");
  ChildProcess server(DESKHAND_SIM_BINARY,
                      {"--mcp", writeTempFile("desktop.json", editor().dump()), journalPath});
  // All four messages go out before any answer is read, so the server has to split its input into
  // lines itself. The last one is broken JSON ending in a carriage return and a line feed.
  server.write(request(1, "initialize", {{"protocolVersion", "2025-11-25"}}) + "\n" +
               R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
               "\n" +
               request(2, "tools/call",
                       {{"name", "key"}, {"arguments", {{"keys", "ctrl+a"}, {"pid", kPid}}}}) +
               "\n{broken\r\n");
  // Four messages but three answers, in the order sent: the notification gets none, and the broken
  // line is answered with a null id.
  const std::vector<std::pair<Json, std::string>> answers = {
      {1, "/result/protocolVersion"}, {2, "/result/structuredContent/ok"}, {nullptr, "/error"}};
  for (const auto& [id, pointer] : answers) {
    const auto line = server.readLine();
    ASSERT_TRUE(line.has_value());
    const Json answer = Json::parse(*line);
    EXPECT_EQ(answer["id"], id);
    EXPECT_TRUE(answer.contains(Json::json_pointer(pointer))) << *line;
  }
  // Closing the input is the signal to stop. Only after the exit is the rest of the output read,
  // which must be empty: anything else on stdout would corrupt the protocol stream.
  server.closeStdin();
  EXPECT_EQ(server.wait(), 0);
  EXPECT_EQ(server.readRest(), "");
  std::ifstream journal(journalPath);
  std::string first;
  ASSERT_TRUE(std::getline(journal, first));
  // The first journal entry must be the key press, which shows that the call acted on the desktop
  // and did not merely report success.
  EXPECT_EQ(Json::parse(first)["op"], "key");
}

}  // namespace
}  // namespace deskhand::testing
