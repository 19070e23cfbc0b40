#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "apps/apps.h"
#include "text/text.h"

namespace deskhand::apps {

namespace {

constexpr std::string_view kBundleSuffix = ".app";
constexpr std::string_view kApplications = "/Applications";

bool endsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Short Latin words (qq, ps) match far too much; short Chinese or Japanese names do not.
std::vector<std::string> searchWords(const std::vector<std::string>& want) {
  std::vector<std::string> words;
  for (const std::string& entry : want) {
    std::string word = text::lower(entry);
    const std::size_t characters = text::characterCount(word);
    if (characters > 3 || (characters >= 2 && text::hasScalarAboveU2E7F(word))) {
      words.push_back(std::move(word));
    }
  }
  return words;
}

// The folders an installed application may sit in, in the order they are searched.
std::vector<std::string> folders(Platform& os, const std::vector<std::string>& applications) {
  std::vector<std::string> out = {std::string(kApplications),
                                  os.workspace.homeFolder() + std::string(kApplications),
                                  "/System/Applications", "/System/Applications/Utilities"};
  for (const std::string& entry : applications) {
    if (!endsWith(entry, kBundleSuffix)) out.push_back(std::string(kApplications) + "/" + entry);
  }
  return out;
}

Json entry(const std::string& id, const std::string& name, Pid pid, bool active, bool running) {
  return {{"id", id}, {"name", name}, {"pid", pid}, {"active", active}, {"running", running}};
}

}  // namespace

Json apps(Platform& os, const std::vector<std::string>& want) {
  const auto front = os.workspace.frontmost();
  Json list = Json::array();
  std::unordered_set<std::string> known;
  for (const platform::RunningApp& app : os.workspace.running()) {
    if (app.policy != platform::ActivationPolicy::Regular) continue;
    const std::string id = app.bundleId.value_or("");
    list.push_back(entry(id, app.name.value_or(""), app.pid, front && front->pid == app.pid, true));
    if (!id.empty()) known.insert(id);
  }
  const std::vector<std::string> words = searchWords(want);
  if (words.empty()) return list;

  const std::vector<std::string> applications =
      os.workspace.listFolder(kApplications).value_or(std::vector<std::string>());
  for (const std::string& folder : folders(os, applications)) {
    const auto entries =
        folder == kApplications ? std::optional(applications) : os.workspace.listFolder(folder);
    if (!entries) continue;
    for (const std::string& name : *entries) {
      if (!endsWith(name, kBundleSuffix)) continue;
      const auto bundle = os.workspace.bundle(folder + "/" + name);
      if (!bundle || !bundle->identifier || known.count(*bundle->identifier) != 0) continue;
      const std::string& id = *bundle->identifier;
      const std::string displayName = bundle->displayName.value_or(
          bundle->name.value_or(name.substr(0, name.size() - kBundleSuffix.size())));
      const std::string haystack = text::lower(displayName + " " + name + " " + id);
      for (const std::string& word : words) {
        if (text::occursAtWordStart(haystack, word)) {
          list.push_back(entry(id, displayName, 0, false, false));
          known.insert(id);
          break;
        }
      }
    }
  }
  return list;
}

}  // namespace deskhand::apps
