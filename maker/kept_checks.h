// The pages a check kept (checker/check_memo.h) as a build holds them: read
// from one record of the build cache, and what this check recalled or kept
// stored back in one, so what no page uses any more goes. The live preview
// keeps one across the builds of a watch, which then reads no record.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "checker/check_memo.h"

class KeptChecks final : public CheckMemo {
 public:
  // What a record held; what was taken before goes. Not while a check runs.
  void take(std::map<std::string, std::string> kept);
  bool empty() const { return before_.empty() && now_.empty(); }

  // Every thread of a check recalls at once: what was kept before is only read.
  std::optional<std::string> recall(const std::string& key) override;
  void keep(const std::string& key, std::string record) override;

  // The digests of the archive the next check reads, as it was written.
  void know_digests(std::map<std::string, std::string> digests) { digests_ = std::move(digests); }
  const std::map<std::string, std::string>* entry_digests() const override { return &digests_; }

  // What this check recalled or kept, for the next: those kept before and not
  // used go, and the next check starts from these. Not while a check runs.
  const std::map<std::string, std::string>& finish();
  // The same when no check follows with this memo: handed over, and the memo left empty.
  std::map<std::string, std::string> finish_last();

 private:
  struct Kept {
    std::string record;
    std::atomic<bool> used{false};
  };
  std::map<std::string, Kept> before_;
  std::mutex mutex_;  // for now_
  std::map<std::string, std::string> now_;
  std::map<std::string, std::string> finished_;
  std::map<std::string, std::string> digests_;
};
