// The real message boxes: text, title, icon and a single OK button.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include "Messages.h"
#include "ModalHelper.h"

namespace vantrel {
namespace {

struct Shown {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QWidget* parent = nullptr;
    bool modal = false;
};

struct BoxCase {
    const char* name;
    std::function<void(Messages&, QWidget*)> show;
    QString title;
    QString text;
};

class BoxMessagesTest : public ::testing::TestWithParam<BoxCase> {};

TEST_P(BoxMessagesTest, ShowsOneModalExclamationBoxWithOk) {
    QWidget owner;
    owner.setWindowTitle(QStringLiteral("Vantrel"));
    owner.show();

    Shown shown;
    bool seen = false;
    test::WhenModalAppears([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        seen = true;
        shown = {box->windowTitle(), box->text(), box->icon(), box->standardButtons(), box->parentWidget(),
                 box->isModal()};
        box->button(QMessageBox::Ok)->click();
    });
    BoxMessages messages;
    GetParam().show(messages, &owner);

    ASSERT_TRUE(seen);
    EXPECT_EQ(shown.title, GetParam().title);
    EXPECT_EQ(shown.text, GetParam().text);
    EXPECT_EQ(shown.icon, QMessageBox::Warning);
    EXPECT_EQ(shown.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(shown.parent, &owner);
    EXPECT_TRUE(shown.modal);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, BoxMessagesTest,
    ::testing::Values(
        BoxCase{"Saved", [](Messages& m, QWidget* o) { m.Saved(o); }, QStringLiteral("Saved"),
                QStringLiteral("Your State was cheated/saved")},
        BoxCase{"Problem", [](Messages& m, QWidget* o) { m.Problem(o, QStringLiteral("The file is too short.")); },
                QStringLiteral("Vantrel"), QStringLiteral("The file is too short.")}),
    [](const ::testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantrel
