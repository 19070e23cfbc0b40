/*
 * Answers one JSON-RPC line at a time for a client of the Model Context Protocol. Session::receive
 * checks the shape of the message and drops what gets no answer; Session::answer then settles the
 * protocol version, runs the method and wraps its result. The version comes from the request's own
 * _meta or, failing that, from handshakeVersion_, the one piece of state kept between messages.
 * Failures of the exchange travel as RpcError and leave through errorMessage.
 */
#include <algorithm>
#include <array>

#include "mcp/mcp.h"
#include "mcp/tools.h"
#include "mcp/version.h"
#include "protocol/protocol.h"
#include "text/text.h"

namespace deskhand::mcp {

namespace {

// Kept out of kHandshakeVersions, so initialize never settles on it; a request can only name it in
// its _meta.
constexpr std::string_view kPerRequestVersion = "2026-07-28";
// Newest first: the first is what a handshake settles on when the client's is unknown.
constexpr std::array<std::string_view, 4> kHandshakeVersions = {"2025-11-25", "2025-06-18",
                                                                "2025-03-26", "2024-11-05"};
constexpr std::string_view kVersionKey = "io.modelcontextprotocol/protocolVersion";
constexpr std::string_view kCapabilitiesKey = "io.modelcontextprotocol/clientCapabilities";
// Tools never change while the server runs; a day keeps clients from asking again and again.
constexpr int kToolsTtlMs = 86'400'000;

// The first four codes are those JSON-RPC 2.0 itself defines.
constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
constexpr int kUnsupportedVersion = -32022;

const Json kServerInfo = {{"name", "deskhand"}, {"version", kVersion}};
constexpr std::string_view kInstructions =
    "Deskhand reads and operates the applications on this computer's desktop through their "
    "accessibility interfaces. Coordinates are screen points with the origin at the top-left "
    "corner of the main display. Read before acting: front_window or list_apps shows what runs, "
    "list_elements or find_elements what can be acted on and where. To use an element, press "
    "the middle of its rectangle (x + w/2, y + h/2) with press, which uses the element's own "
    "action when it has one. For a menu item, call menu_path with the titles, then press_menu "
    "with the same path and the titles menu_path returned as expect. type_text types its text "
    "into whatever has the keyboard focus and leaves the clipboard as it was; use key for "
    "shortcuts and single keys, where cmd means Ctrl on Linux. After an action, call wait_for "
    "with the text or window title you expect instead of polling find_elements. screenshot "
    "shows a window as a picture, with marks numbered as its elements are listed. Failed tools "
    "answer with a Chinese message.";

bool isHandshakeVersion(std::string_view version) {
  return std::find(kHandshakeVersions.begin(), kHandshakeVersions.end(), version) !=
         kHandshakeVersions.end();
}

Json supportedVersions() {
  // The braces make an array of one string, not a plain string, so the handshake versions can be
  // appended to it.
  Json all = {kPerRequestVersion};
  for (const auto version : kHandshakeVersions) all.push_back(version);
  return all;
}

// A failure of the exchange itself; a failed tool is a result, not one of these.
struct RpcError {
  // 0 stands for no error: answer starts with it and looks for a change after requestedVersion.
  int code;
  std::string message;
  // Null leaves "data" out of the message altogether.
  Json data = nullptr;
};

Json errorMessage(const Json& id, const RpcError& error) {
  Json body = {{"code", error.code}, {"message", error.message}};
  if (!error.data.is_null()) body["data"] = error.data;
  return {{"jsonrpc", "2.0"}, {"id", id}, {"error", std::move(body)}};
}

// The version a request is served under, from its _meta; absent when it carries none.
std::optional<std::string> requestedVersion(const Json& params, RpcError& error) {
  // params has to be an object or empty, which receive makes sure of before it calls answer.
  const auto meta = params.find("_meta");
  if (meta == params.end() || !meta->is_object() || !meta->contains(kVersionKey)) {
    return std::nullopt;
  }
  const Json& version = (*meta)[std::string(kVersionKey)];
  const auto capabilities = meta->find(kCapabilitiesKey);
  // The checks run from type to known version to capabilities, and the first to fail sets the
  // error. A handshake version is accepted here as well, but it too must come with a capabilities
  // object.
  if (!version.is_string()) {
    error = {kInvalidParams, "_meta " + std::string(kVersionKey) + " must be a string"};
  } else if (version != kPerRequestVersion && !isHandshakeVersion(version.get<std::string>())) {
    error = {kUnsupportedVersion,
             "Unsupported protocol version",
             {{"supported", supportedVersions()}, {"requested", version}}};
  } else if (capabilities == meta->end() || !capabilities->is_object()) {
    error = {kInvalidParams, "params._meta lacks " + std::string(kCapabilitiesKey)};
  }
  // The version is returned even when error was set, so the caller must look at error first.
  return version.is_string() ? std::optional(version.get<std::string>()) : std::nullopt;
}

Json initializeResult(const Json& params) {
  const auto asked = params.find("protocolVersion");
  // A client asking for "2025-03-26" gets it back; one asking for "2026-07-28", an unknown version
  // or none gets "2025-11-25".
  const std::string version =
      asked != params.end() && asked->is_string() && isHandshakeVersion(asked->get<std::string>())
          ? asked->get<std::string>()
          : std::string(kHandshakeVersions.front());
  return {{"protocolVersion", version},
          {"capabilities", {{"tools", Json::object()}}},
          {"serverInfo", kServerInfo},
          {"instructions", kInstructions}};
}

Json discoverResult() {
  return {{"supportedVersions", supportedVersions()},
          {"capabilities", {{"tools", Json::object()}}},
          {"_meta", {{"io.modelcontextprotocol/serverInfo", kServerInfo}}},
          {"instructions", kInstructions},
          {"ttlMs", kToolsTtlMs},
          {"cacheScope", "public"}};
}

Json toolsListResult(bool perRequest) {
  Json listed = Json::array();
  for (const Tool& tool : tools()) listed.push_back(tool.listing);
  Json result = {{"tools", std::move(listed)}};
  // The caching fields belong to the per-request version, so a client served under a handshake
  // version gets the tools alone.
  if (perRequest) {
    result["ttlMs"] = kToolsTtlMs;
    result["cacheScope"] = "public";
  }
  return result;
}

// A null, fractional or boolean id is refused. Since the key is present, such a message is no
// notification and is answered with an error whose id is null.
bool validId(const Json& id) { return id.is_string() || id.is_number_integer(); }

bool isNotification(const Json& message) { return !message.contains("id"); }

}  // namespace

std::optional<Json> Session::receive(std::string_view line, const protocol::KeepGoing& keepGoing) {
  if (line.find_first_not_of(" \t") == std::string_view::npos) return std::nullopt;
  const std::string valid = text::validUtf8(line);
  const auto request = protocol::parseRequest(valid);
  // The parser gives the same empty answer for broken JSON and for a wrong shape, so the text is
  // checked once more to choose the error code.
  if (!request) {
    // Valid JSON that is not an object (a batch, a scalar) is a request of the wrong shape.
    return Json::accept(valid) ? errorMessage(nullptr, {kInvalidRequest, "Invalid request"})
                               : errorMessage(nullptr, {kParseError, "Parse error"});
  }
  const Json* message = &request->body;
  const auto method = message->find("method");
  const bool wellFormed =
      message->value("jsonrpc", "") == "2.0" && method != message->end() && method->is_string();
  if (isNotification(*message)) {
    // Notifications get no answer, malformed or not; cancellations are taken by the reader
    // before the message gets here.
    return std::nullopt;
  }
  const Json& id = (*message)["id"];
  if (!wellFormed || !validId(id)) {
    // A response from the client to a request of ours: there are none, so nothing to match.
    if (message->contains("result") || message->contains("error")) return std::nullopt;
    // A usable id is sent back even when the rest is malformed, so the client can match the error
    // to its request.
    return errorMessage(validId(id) ? id : Json(nullptr), {kInvalidRequest, "Invalid request"});
  }
  const auto params = message->find("params");
  if (params != message->end() && !params->is_object()) {
    return errorMessage(id, {kInvalidParams, "params must be an object"});
  }
  // Missing params become an empty object, so answer can search them without a check of its own.
  return answer(id, method->get<std::string>(), params != message->end() ? *params : Json::object(),
                keepGoing);
}

Json Session::answer(const Json& id, const std::string& method, const Json& params,
                     const protocol::KeepGoing& keepGoing) {
  // Comes before the version check, because a client that opens with a handshake has no agreed
  // version yet.
  if (method == "initialize") {
    Json result = initializeResult(params);
    // Later requests without a version of their own fall back on this one; another initialize
    // replaces it.
    handshakeVersion_ = result["protocolVersion"].get<std::string>();
    return {{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}};
  }
  RpcError error{0, ""};
  std::optional<std::string> version = requestedVersion(params, error);
  if (error.code != 0) return errorMessage(id, error);
  // The request's own version wins and is not stored, so it has no effect on the next request.
  if (!version) version = handshakeVersion_;
  // ping alone is answered without any version.
  if (!version && method != "ping") {
    return errorMessage(id, {kInvalidParams, "params._meta lacks " + std::string(kVersionKey) +
                                                 " (or send initialize first)"});
  }
  // An absent version compares unequal, so an early ping counts as not per-request.
  const bool perRequest = version == kPerRequestVersion;

  Json result;
  if (method == "ping") {
    result = Json::object();
  } else if (method == "server/discover") {
    result = discoverResult();
  } else if (method == "tools/list") {
    result = toolsListResult(perRequest);
  } else if (method == "tools/call") {
    const auto name = params.find("name");
    const Tool* tool =
        name != params.end() && name->is_string() ? findTool(name->get<std::string>()) : nullptr;
    // An unknown name is an error of the exchange. The name is dumped as JSON, so a missing one
    // shows as null and a string keeps its quotes.
    if (!tool) {
      return errorMessage(id,
                          {kInvalidParams, "Unknown tool: " + params.value("name", Json()).dump()});
    }
    const auto arguments = params.find("arguments");
    if (arguments != params.end() && !arguments->is_object()) {
      return errorMessage(id, {kInvalidParams, "arguments must be an object"});
    }
    result =
        callTool(os_, *tool, arguments != params.end() ? *arguments : Json::object(), keepGoing);
  } else {
    return errorMessage(id, {kMethodNotFound, "Method not found: " + method});
  }
  // Needs result to be an object, as it is even for ping, whose answer then holds this field
  // alone.
  if (perRequest) result["resultType"] = "complete";
  return {{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}};
}

}  // namespace deskhand::mcp
