/*
 * Builds status texts and tracks progress separately for reading and writing. Work phases nest, so
 * each StartWork needs its FinishWork: only the outermost pair raises the begin and end events,
 * and AddWork reports the running total in between.
 */
#include "smtp/connection/VqComponent.h"

namespace {

const char* StatusFormat(TVqStatus status) {
  switch (status) {
    case hsResolving: return "Resolving hostname %s.";
    case hsConnecting: return "Connecting to %s.";
    case hsConnected: return "Connected.";
    case hsDisconnecting: return "Disconnecting.";
    case hsDisconnected: return "Disconnected.";
    default: return "%s";
  }
}

}  // namespace

std::string TVqComponent::StatusText(TVqStatus status, const std::string& argument) {
  std::string text = StatusFormat(status);
  // Formats without %s, such as "Connected.", drop the argument.
  if (auto pos = text.find("%s"); pos != std::string::npos) text.replace(pos, 2, argument);
  return text;
}

void TVqComponent::DoStatus(TVqStatus status, const std::string& argument) {
  if (OnStatus) OnStatus(this, status, StatusText(status, argument));
}

void TVqComponent::StartWork(TWorkMode mode, int64_t maximum) {
  if (workSink_) return workSink_->StartWork(mode, maximum);
  TVqWorkCounter& counter = counters_[mode];
  // A nested start keeps the outer figures: starts with 100 and then 50 leave Maximum at 100.
  if (++counter.Depth == 1) {
    counter.Maximum = maximum;
    counter.Position = 0;
    if (OnWorkBegin) OnWorkBegin(this, mode, maximum);
  }
}

void TVqComponent::AddWork(TWorkMode mode, int64_t count) {
  if (workSink_) return workSink_->AddWork(mode, count);
  TVqWorkCounter& counter = counters_[mode];
  if (counter.Depth < 1) return;
  counter.Position += count;
  if (OnWork) OnWork(this, mode, counter.Position);
}

void TVqComponent::FinishWork(TWorkMode mode) {
  if (workSink_) return workSink_->FinishWork(mode);
  TVqWorkCounter& counter = counters_[mode];
  // Raised before Depth drops, so the handler still sees 1; a surplus call at 0 changes nothing.
  if (counter.Depth == 1 && OnWorkEnd) OnWorkEnd(this, mode);
  if (counter.Depth > 0) --counter.Depth;
}
