// The MCP front: the agent's commands offered as Model Context Protocol tools over JSON-RPC,
// one message per line, for both the handshake era and the per-request era of the protocol.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "protocol/protocol.h"

namespace deskhand::mcp {

using Json = nlohmann::json;

// One client's conversation. Requests that carry their protocol version in params._meta are
// served on their own; others need the initialize handshake first.
class Session {
 public:
  explicit Session(Platform& os) : os_(os) {}

  // The message to send back for one received line; absent for notifications, responses and
  // blank lines. Runs tool calls on the calling thread; a waiting tool asks keepGoing at every
  // wake-up and stops when it says no.
  std::optional<Json> receive(std::string_view line, const protocol::KeepGoing& keepGoing = {});

 private:
  Json answer(const Json& id, const std::string& method, const Json& params,
              const protocol::KeepGoing& keepGoing);

  Platform& os_;
  std::optional<std::string> handshakeVersion_;  // set by initialize
};

// Serves standard input until it ends, each message on the main thread; ends the process with
// status 0 at the end of input.
void serve(Platform& os);

}  // namespace deskhand::mcp
