// Answers of keys that were finished while no link could take them. The side that holds
// records that must not be lost keeps them until the next link: they go out, oldest first,
// once it is alive, and a request sent again meanwhile (the PMS retrying after the drop) is
// answered with the kept answer rather than cutting a second card.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <vector>

#include "text/FiasRecord.h"

// Whether two key records are the same request sent twice: the same record, KC, RN, KT, WS
// and G# (DA and TI differ between a request and its resending).
bool SameKeyRequest(const TFiasRecord& a, const TFiasRecord& b);

class TFiasHeldAnswers {
 public:
  // At most `most` answers are kept; beyond that the oldest is given up.
  explicit TFiasHeldAnswers(std::size_t most = 1000) : Most_(most) {}

  // Keeps the answer to `request`; hands back the oldest answer when it had to be given up to
  // make room (an answer lost).
  std::optional<TFiasRecord> Keep(const TFiasRecord& request, TFiasRecord answer);
  // The kept answer to a key request or key delete identical to `request` (the same record,
  // KC, RN, KT, WS and G#), taken out; empty when there is none.
  std::optional<TFiasRecord> TakeSame(const TFiasRecord& request);
  // Every kept answer, oldest first, taken out.
  std::vector<TFiasRecord> TakeAll();
  std::size_t Size() const { return Held_.size(); }

 private:
  struct THeld {
    TFiasRecord Request;
    TFiasRecord Answer;
  };
  std::size_t Most_;
  std::deque<THeld> Held_;
};
