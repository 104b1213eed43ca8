#pragma once
// The message writer's output on a connection: lines through its I/O handler, the
// connection's work phase and status events for the progress display.
#include "message/MessageOutput.h"
#include "smtp/connection/VqTCPConnection.h"

class TVqConnectionOutput final : public TVqMessageOutput {
 public:
  explicit TVqConnectionOutput(TVqTCPConnection& connection) : connection_(connection) {}

  void WriteLine(std::string_view text) override { Handler().WriteLine(text); }
  void WriteLines(const std::vector<std::string>& lines) override { Handler().WriteLines(lines); }
  void WriteBytes(std::string_view bytes) override { Handler().Write(bytes); }
  void StartWork() override { connection_.StartWork(wmWrite, 0); }
  void FinishWork() override { connection_.FinishWork(wmWrite); }
  void Status(const std::string& text) override { connection_.DoStatus(hsStatusText, text); }

 private:
  TVqIOHandler& Handler() const;

  TVqTCPConnection& connection_;
};
