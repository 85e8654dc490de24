// The main window: six tab pages of editor fields, a File and a Help menu.
#pragma once

#include <QMainWindow>

namespace vantrel {

class frmEditor : public QMainWindow {
    Q_OBJECT
public:
    explicit frmEditor(QWidget* parent = nullptr);
};

}  // namespace vantrel
