// The record of every effect the agent has on the simulated desktop: one compact JSON object a
// line, appended and flushed as it happens to its file, or kept in memory when it has none (the
// in-process tests): a long session with a file runs in bounded memory. Safe to write from any
// thread.
#pragma once

#include <cstdio>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace deskhand::sim {

class Journal {
 public:
  // Appends to the file at path, or keeps the journal in memory only when path is "". Null with
  // error set when the file cannot be opened.
  static std::unique_ptr<Journal> open(const std::string& path, std::string& error);
  ~Journal();
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  // Writes {"t": tMs, "op": op, ...fields}.
  void write(double tMs, std::string_view op, const nlohmann::ordered_json& fields);
  // Every entry written so far, in order; read back from the file when there is one.
  std::vector<nlohmann::json> entries() const;
  // Closes the file; later entries are not written. Waits for a write in progress, so that the
  // process can end without a torn last line.
  void close();

 private:
  Journal(std::FILE* file, std::string path, long start)
      : file_(file), path_(std::move(path)), start_(start) {}

  mutable std::mutex mutex_;
  std::FILE* file_;                      // owned; null when in memory only or closed
  std::string path_;                     // "" when in memory only
  long start_;                           // where this journal's lines begin in the file
  std::vector<nlohmann::json> entries_;  // in memory only
};

}  // namespace deskhand::sim
