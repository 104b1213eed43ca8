/*
 * Builds a window with a centred status line above a progress bar and registers both under the
 * logic's identifiers. The registration comes before FormCreate, since the logic reaches its
 * controls through it. Afterwards the logic drives the window, and a close by the user is passed
 * back to it.
 */
#include "windows/qt/unitProcess.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "windows/qt/SlotGuard.h"
#include "windows/qt/WindowLook.h"

TfrmProcess::TfrmProcess(QWidget* parent) : QWidget(parent), TQtView(this), logic_(*this) {
  setObjectName("frmProcess");
  SetFixedDialogFlags(this);

  grpStatus = new QGroupBox("Status ", this);
  lbStatus = new QLabel(grpStatus);
  lbStatus->setObjectName("lbStatus");
  lbStatus->setAlignment(Qt::AlignCenter);
  lbStatus->setWordWrap(true);
  // Plain text, so that angle brackets in a message are shown and not read as markup.
  lbStatus->setTextFormat(Qt::PlainText);
  lbStatus->setFont(QFont("Tahoma", 10));
  // Room for two lines: error texts of the server are shown here too.
  lbStatus->setMinimumHeight(2 * lbStatus->fontMetrics().height());

  ProgressBar1 = new QProgressBar(grpStatus);
  ProgressBar1->setObjectName("ProgressBar1");
  ProgressBar1->setFixedHeight(22);
  ProgressBar1->setTextVisible(false);

  auto* groupLayout = new QVBoxLayout(grpStatus);
  groupLayout->addWidget(lbStatus, 1);
  groupLayout->addWidget(ProgressBar1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 2, 4, 4);
  layout->addWidget(grpStatus);

  Add(TProgressControl::lbStatus, lbStatus);
  Add(TProgressControl::ProgressBar1, ProgressBar1);
  logic_.FormCreate();
  // Measured after FormCreate, so the height includes what the logic has set.
  setFixedSize(516, sizeHint().height());
}

void TfrmProcess::ProcessMessages() { QCoreApplication::processEvents(); }

void TfrmProcess::closeEvent(QCloseEvent* event) {
  Guarded([this] { logic_.Closing(); });
  // Accepted whatever the logic did with the notice.
  event->accept();
}
