// The tools the MCP front offers: one per agent command, each a thin description over the
// command's request keys, so that a call is the command itself run through `handle`.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "protocol/protocol.h"

namespace deskhand::mcp {

using Json = nlohmann::json;

struct Tool {
  std::string name;
  std::string cmd;       // the agent command the tool runs
  Json listing;          // the entry of the tools list: name, description, schemas, annotations
  bool picture = false;  // its result is an image and a text, without structured content
};

// All tools in the order they are listed, which never changes.
const std::vector<Tool>& tools();
// The tool with that name; nullptr when there is none.
const Tool* findTool(std::string_view name);

// The largest tool result, in bytes of its JSON text, that every client accepts.
inline constexpr std::size_t kResultLimit = 1'000'000;

// Runs the tool's command with the call's arguments as its request keys and returns the call's
// result: the command's reply as structured content and as text, "isError" when the command
// failed; for a picture tool, the picture as an image item and the reply's other keys as text
// (some clients drop images from results that carry structured content). A list of elements that
// would make the result longer than resultLimit is cut, and the reply says how many were left out.
// keepGoing is asked at every wake-up of a waiting tool.
Json callTool(Platform& os, const Tool& tool, const Json& arguments,
              const protocol::KeepGoing& keepGoing = {}, std::size_t resultLimit = kResultLimit);

}  // namespace deskhand::mcp
