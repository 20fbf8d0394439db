/*
 * A work guard keeps run() from returning while idle; Join drops it first, or the joins could wait
 * forever.
 */
#include "net/ListenerThreads.h"

#include "log/LogFileUnit.h"

void TListenerThreads::Start(int count, const std::string& label) {
  Guard_.emplace(Io_.get_executor());
  for (int i = 0; i < count; ++i)
    Pool_.emplace_back([this, label] {
      SetThreadLogLabel(label);
      Io_.run();
    });
}

void TListenerThreads::Join() {
  Guard_.reset();
  for (auto& t : Pool_) t.join();
  Pool_.clear();
}
