#include "frontends/fias/FiasHeldAnswers.h"

#include <algorithm>
#include <utility>

bool SameKeyRequest(const TFiasRecord& a, const TFiasRecord& b) {
  if (a.Id != b.Id) return false;
  for (const char* field : {"KC", "RN", "KT", "WS", "G#"})
    if (a.Field(field) != b.Field(field)) return false;
  return true;
}

std::optional<TFiasRecord> TFiasHeldAnswers::Keep(const TFiasRecord& request, TFiasRecord answer) {
  std::optional<TFiasRecord> lost;
  if (Most_ == 0) return answer;
  if (Held_.size() == Most_) {
    lost = std::move(Held_.front().Answer);
    Held_.pop_front();
  }
  Held_.push_back({request, std::move(answer)});
  return lost;
}

std::optional<TFiasRecord> TFiasHeldAnswers::TakeSame(const TFiasRecord& request) {
  if (request.Id != "KR" && request.Id != "KD") return std::nullopt;
  const auto found = std::find_if(Held_.begin(), Held_.end(), [&request](const THeld& held) {
    return SameKeyRequest(held.Request, request);
  });
  if (found == Held_.end()) return std::nullopt;
  TFiasRecord answer = std::move(found->Answer);
  Held_.erase(found);
  return answer;
}

std::vector<TFiasRecord> TFiasHeldAnswers::TakeAll() {
  std::vector<TFiasRecord> answers;
  answers.reserve(Held_.size());
  for (THeld& held : Held_) answers.push_back(std::move(held.Answer));
  Held_.clear();
  return answers;
}
