#include "apps/apps.h"

namespace deskhand::apps {

Json appInfo(Platform& os, Pid pid) {
  const auto app = os.workspace.byPid(pid);
  Json record = {{"id", ""}, {"name", ""}, {"pid", pid}};
  if (app) {
    record["id"] = app->bundleId.value_or("");
    record["name"] = app->name.value_or("");
  }
  return record;
}

}  // namespace deskhand::apps
