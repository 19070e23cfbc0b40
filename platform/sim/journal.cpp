/*
 * Keeps journal entries in one of two places, chosen by whether the path is empty: a vector in
 * memory or an appended file. Both go through the same serialised line, so entries() gives
 * equivalent JSON either way. The mutex guards the file handle and the vector.
 */
#include "platform/sim/journal.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>

namespace deskhand::sim {

namespace {

// Whole milliseconds read best as integers; fractions come only from fractional "axReadMs".
nlohmann::ordered_json timeValue(double ms) {
  // The bound keeps the cast within the 64-bit range: 1500.0 becomes 1500, while 0.5 stays a
  // double.
  if (std::nearbyint(ms) == ms && std::fabs(ms) < 9.0e15) return static_cast<std::int64_t>(ms);
  return ms;
}

}  // namespace

std::unique_ptr<Journal> Journal::open(const std::string& path, std::string& error) {
  std::FILE* file = nullptr;
  long start = 0;
  if (!path.empty()) {
    file = std::fopen(path.c_str(), "a");
    if (file == nullptr) {
      error = "cannot open the journal \"" + path + "\": " + std::strerror(errno);
      return nullptr;
    }
    // The file may hold lines from earlier runs; its present end is where entries() starts
    // reading.
    std::fseek(file, 0, SEEK_END);
    start = std::ftell(file);
  }
  return std::unique_ptr<Journal>(new Journal(file, path, start));
}

Journal::~Journal() { close(); }

void Journal::write(double tMs, std::string_view op, const nlohmann::ordered_json& fields) {
  nlohmann::ordered_json entry = {{"t", timeValue(tMs)}, {"op", op}};
  // A field called "t" or "op" would replace the value set above.
  for (const auto& [key, value] : fields.items()) entry[key] = value;
  // Pasteboard text and titles come from other programs: never let bad UTF-8 abort a write.
  const std::string line = entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::lock_guard lock(mutex_);
  if (path_.empty()) {
    entries_.push_back(nlohmann::json::parse(line));
  } else if (file_ != nullptr) {
    std::fputs(line.c_str(), file_);
    std::fputc('\n', file_);
    std::fflush(file_);
  }
}

void Journal::close() {
  std::lock_guard lock(mutex_);
  if (file_ != nullptr) std::fclose(file_);
  // Nulling the handle lets the destructor call close() again and makes later writes do nothing.
  file_ = nullptr;
}

std::vector<nlohmann::json> Journal::entries() const {
  std::lock_guard lock(mutex_);
  if (path_.empty()) return entries_;
  std::vector<nlohmann::json> read;
  std::ifstream in(path_, std::ios::binary);
  in.seekg(start_);
  for (std::string line; std::getline(in, line);) read.push_back(nlohmann::json::parse(line));
  return read;
}

}  // namespace deskhand::sim
