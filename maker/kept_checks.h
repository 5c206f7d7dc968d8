// The pages a check kept (checker/check_memo.h) as a build holds them: read
// from one record of the build cache, and what this check recalled or kept
// stored back in one, so what no page uses any more goes. The live preview
// keeps one across the builds of a watch, which then reads no record.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "checker/check_memo.h"

class KeptChecks final : public CheckMemo {
 public:
  // What a record held; what was taken before goes.
  void take(std::map<std::string, std::string> kept);
  bool empty() const { return before_.empty() && now_.empty(); }

  std::optional<std::string> recall(const std::string& key) override;
  void keep(const std::string& key, std::string record) override;

  // What this check recalled or kept, for the next: those kept before and not
  // used go, and the next check starts from these.
  const std::map<std::string, std::string>& finish();

 private:
  std::mutex mutex_;
  std::map<std::string, std::string> before_, now_;
};
