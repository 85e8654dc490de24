#include "frmEditor.h"

namespace vantrel {

frmEditor::frmEditor(QWidget* parent) : QMainWindow(parent) { setWindowTitle(QStringLiteral("Vantrel")); }

}  // namespace vantrel
