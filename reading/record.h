// The record "elements" lists and "find" finds, kept as plain fields while a walk runs and
// written as JSON text straight into the reply.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace deskhand::reading {

using Json = nlohmann::json;

// What a listed or found record holds, texts cut to their lengths.
struct Record {
  std::string role;
  bool secure = false;
  std::string label;
  std::string value;
  std::string placeholder;
  platform::Point at;
  platform::Size size;
  bool enabled = true;
  std::optional<bool> front;  // found records only
};

// Cuts the record's texts, in place, to what records keep: label and value 60 characters,
// placeholder 40.
void cutTexts(Record& record);

// The record as a JSON object (nlohmann's conversion hook: Json j = record).
void to_json(Json& j, const Record& record);

// Appends the records as a compact JSON array, byte for byte what dumping the array of their
// JSON objects writes (invalid UTF-8 replaced by U+FFFD).
void appendJson(std::string& out, const std::vector<Record>& records);

}  // namespace deskhand::reading
