/*
 * Builds the help dialog, registers its widgets and lets the logic run FormCreate before the
 * signals are connected. Its width is measured last, from the help lines in the font of the text
 * box. Each opening runs FormShow and centres the window again.
 */
#include "windows/qt/unitHelp.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "windows/qt/SlotGuard.h"
#include "windows/qt/WindowLook.h"

// The logic is constructed before the widgets exist and while no control is registered, so its
// constructor must not call the view for one; FormCreate is the first place where it can.
TfrmHelp::TfrmHelp(const TRunContext& run, QWidget* parent) : QDialog(parent), TQtView(this), logic_(run, *this) {
  setObjectName("frmHelp");
  SetFixedDialogFlags(this);

  lbTitle = new QLabel("Velquint", this);
  lbTitle->setAlignment(Qt::AlignCenter);
  QFont titleFont("Verdana", 20, QFont::Bold);
  lbTitle->setFont(titleFont);
  lbTitle->setFixedHeight(36);

  lbVersion = new QLabel(this);
  lbVersion->setObjectName("lbVersion");
  lbVersion->setAlignment(Qt::AlignCenter);
  lbVersion->setMinimumHeight(19);

  memoHelp = new QPlainTextEdit(this);
  memoHelp->setObjectName("memoHelp");
  memoHelp->setReadOnly(true);
  memoHelp->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  memoHelp->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

  cmdOK = new QPushButton("&OK", this);
  cmdOK->setObjectName("cmdOK");
  cmdOK->setMinimumSize(75, 25);
  cmdOK->setDefault(true);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lbTitle);
  layout->addWidget(lbVersion);
  layout->addWidget(memoHelp, 1);
  layout->addWidget(cmdOK, 0, Qt::AlignHCenter);
  Add(THelpControl::lbTitle, lbTitle);
  Add(THelpControl::lbVersion, lbVersion);
  Add(THelpControl::memoHelp, memoHelp);
  Add(THelpControl::cmdOK, cmdOK);
  logic_.FormCreate();
  Connect(logic_);
  // Wide enough that the text's own lines do not wrap again in the font in use.
  int longest = 0;
  for (const std::string& line : HelpLines())
    longest = std::max(longest, memoHelp->fontMetrics().horizontalAdvance(ToQ(line)));
  // Short lines leave the width at 477: a longest line of 400 gives 460, which is below it, while
  // 500 gives 560.
  setFixedSize(std::max(477, longest + 60), 576);
}

void TfrmHelp::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Guarded([this] {
    logic_.FormShow();
    CenterOnScreen(this);
  });
}
