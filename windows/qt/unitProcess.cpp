#include "windows/qt/unitProcess.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

#include "windows/qt/QtText.h"
#include "windows/qt/SlotGuard.h"
#include "windows/qt/WindowLook.h"

TfrmProcess::TfrmProcess(QWidget* parent) : QWidget(parent) {
  setObjectName("frmProcess");
  SetFixedDialogFlags(this);

  grpStatus = new QGroupBox("Status ", this);
  lbStatus = new QLabel(grpStatus);
  lbStatus->setObjectName("lbStatus");
  lbStatus->setAlignment(Qt::AlignCenter);
  lbStatus->setWordWrap(true);
  lbStatus->setTextFormat(Qt::PlainText);
  lbStatus->setFont(QFont("Tahoma", 10));
  // Room for two lines: error texts of the server are shown here too.
  lbStatus->setMinimumHeight(2 * lbStatus->fontMetrics().height());

  ProgressBar1 = new QProgressBar(grpStatus);
  ProgressBar1->setObjectName("ProgressBar1");
  ProgressBar1->setFixedHeight(22);
  ProgressBar1->setMinimum(0);
  ProgressBar1->setMaximum(100);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);

  auto* groupLayout = new QVBoxLayout(grpStatus);
  groupLayout->addWidget(lbStatus, 1);
  groupLayout->addWidget(ProgressBar1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 2, 4, 4);
  layout->addWidget(grpStatus);

  setFixedSize(516, sizeHint().height());
  FormCreate();
}

void TfrmProcess::FormCreate() {
  setWindowTitle("Velquint - Übertragungsfortschritt");
  lbStatus->clear();
}

void TfrmProcess::ShowProgress(const std::string& text, int position) {
  if (position > 0) ProgressBar1->setValue(std::min(position, ProgressBar1->maximum()));
  lbStatus->setText(ToQ(text));
  QCoreApplication::processEvents();
}

void TfrmProcess::SetProgressMaximum(int64_t maximum) {
  // The bar counts in int; sizes beyond that are out of the program's range anyway.
  ProgressBar1->setMaximum(static_cast<int>(std::clamp<int64_t>(maximum, 0, INT_MAX)));
  ProgressBar1->setValue(0);
}

void TfrmProcess::HideProgressBar() { ProgressBar1->hide(); }

void TfrmProcess::SetCancelAction(std::function<void()> action) { cancelAction_ = std::move(action); }

void TfrmProcess::closeEvent(QCloseEvent* event) {
  // Closing is always allowed; during a transfer it cancels the mail first.
  if (cancelAction_) Guarded(cancelAction_);
  event->accept();
}
