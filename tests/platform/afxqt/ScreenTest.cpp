// The screen on its own: a small dialog with the standard controls shown as widgets and used by a person
// through real Qt events; boxes, file dialogs and popup menus answered on the screen; code that changes
// the model shows on the widgets without a notification; timers, the cursor, the date control and drags
// as a person meets them.
#include <QCheckBox>
#include <QDir>
#include <QComboBox>
#include <QDateEdit>
#include <QTreeWidget>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

#include <afx/afx.h>
#include <afx/Cursor.h>
#include <afx/DateTimeCtrl.h>
#include <afx/Menu.h>
#include <afx/StdCtrls.h>
#include <gtest/gtest.h>

#include <tuple>

#include "ScreenTestSupport.h"
#include "ui/SDFieldPage.h"
#include "win32/codepage.h"

namespace {

using screentest::Control;

// Control ids count up from 100, so IDC_Q_CHECK is 101 and so on through IDC_Q_COUNT at 108;
// IDD_QT names the template that QtDlg opens.
enum { IDD_QT = 9401, IDC_Q_NAME = 100, IDC_Q_CHECK, IDC_Q_R1, IDC_Q_R2, IDC_Q_KIND, IDC_Q_LIST, IDC_Q_MENU, IDC_Q_LABEL, IDC_Q_COUNT };

// The lambda runs during static initialization, so the template is registered before any test
// builds a QtDlg; the stored 0 only gives the call a place to run. Sizes are in dialog units,
// which the name edit's geometry check shows scaled by 1.5.
const int kRegistered = [] {
    AfxRegisterDialogTemplate({IDD_QT, "屏幕测试", 200, 120, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                               {
                                   {IDC_Q_LABEL, "Static", "名称(&N):", SS_LEFT, 5, 7, 30, 8},
                                   {IDC_Q_NAME, "Edit", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 40, 5, 80, 12},
                                   {IDC_Q_CHECK, "Button", "可编辑", BS_AUTOCHECKBOX | WS_TABSTOP, 5, 22, 50, 10},
                                   {IDC_Q_R1, "Button", "点", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 5, 36, 30, 10},
                                   {IDC_Q_R2, "Button", "线", BS_AUTORADIOBUTTON, 40, 36, 30, 10},
                                   {IDC_Q_KIND, "ComboBox", "", CBS_DROPDOWNLIST | WS_TABSTOP | WS_GROUP, 130, 5, 60, 60, 0, false, "否\n是"},
                                   {IDC_Q_LIST, "ListBox", "", LBS_NOTIFY | WS_BORDER | WS_TABSTOP, 130, 25, 60, 50, 0, false, "甲\n乙\n丙"},
                                   {IDC_Q_MENU, "Button", "菜单", BS_PUSHBUTTON | WS_TABSTOP, 5, 60, 40, 14},
                                   {IDC_Q_COUNT, "Edit", "", WS_BORDER | WS_TABSTOP, 5, 80, 40, 12},
                                   {IDOK, "Button", "确定", BS_DEFPUSHBUTTON | WS_TABSTOP, 80, 100, 50, 14},
                                   {IDCANCEL, "Button", "取消", BS_PUSHBUTTON | WS_TABSTOP, 140, 100, 50, 14},
                               }});
    return 0;
}();

// Holds the values exchanged with the controls and logs each notification it handles as a string
// in events, so a test can compare the exact sequence that a person's actions produced.
class QtDlg : public CDialog {
public:
    QtDlg() : CDialog(IDD_QT) {}
    CString m_name = "图层";
    int m_check = 0, m_radio = 0, m_kind = 0;
    // Starts at 7, inside the 1 to 99 range that DoDataExchange enforces, so a dialog whose count
    // field is left untouched passes that check.
    UINT m_count = 7;
    // One entry per handled notification, in arrival order; the radio buttons have no handler and
    // never appear here.
    std::vector<std::string> events;
    // Last id from the popup's command range 501 to 503; stays 0 if no menu item is chosen.
    UINT chosen = 0;

protected:
    // Runs in both directions: on open it fills the controls, and on OK it reads them back in this
    // order and stops at the first failing DDV. Members exchanged before the failure, such as
    // m_name, keep the new value, and later ones are left as they were.
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Text(pDX, IDC_Q_NAME, m_name);
        DDV_MaxChars(pDX, m_name, 6);
        DDX_Check(pDX, IDC_Q_CHECK, m_check);
        DDX_Radio(pDX, IDC_Q_R1, m_radio);
        DDX_CBIndex(pDX, IDC_Q_KIND, m_kind);
        DDX_Text(pDX, IDC_Q_COUNT, m_count);
        DDV_MinMaxUInt(pDX, m_count, 1, 99);
    }
    // Reads the edit's current text when the notification arrives, so each entry shows the text
    // after that keystroke, e.g. "EN_CHANGE ab" after the second character.
    void OnName() { events.push_back("EN_CHANGE " + afxtest::Text(*this, IDC_Q_NAME)); }
    void OnCheck() { events.push_back("BN_CLICKED check " + std::to_string(IsDlgButtonChecked(IDC_Q_CHECK))); }
    void OnKind() { events.push_back("CBN_SELCHANGE"); }
    void OnList() { events.push_back("LBN_SELCHANGE"); }
    // Builds a four-entry popup: two commands, a separator at index 1 and the greyed item 502 at
    // index 2. Without TPM_RETURNCMD the choice goes to this dialog as WM_COMMAND, which OnCmd
    // receives; "menu returned" is logged once tracking ends, and the test expects it before the
    // command.
    void OnMenu() {
        CMenu m;
        m.CreatePopupMenu();
        m.AppendMenu(MF_STRING, 501, "复制");
        m.AppendMenu(MF_SEPARATOR);
        m.AppendMenu(MF_STRING | MF_GRAYED, 502, "粘贴");
        m.AppendMenu(MF_STRING, 503, "删除");
        m.TrackPopupMenu(TPM_RIGHTBUTTON, 0, 0, this);
        events.push_back("menu returned");
    }
    // Shared by ids 501 to 503 through ON_COMMAND_RANGE; the id passed in tells which item was
    // picked.
    void OnCmd(UINT id) {
        chosen = id;
        events.push_back("command " + std::to_string(id));
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(QtDlg, CDialog)
    ON_EN_CHANGE(IDC_Q_NAME, OnName)
    ON_BN_CLICKED(IDC_Q_CHECK, OnCheck)
    ON_CBN_SELCHANGE(IDC_Q_KIND, OnKind)
    ON_LBN_SELCHANGE(IDC_Q_LIST, OnList)
    ON_BN_CLICKED(IDC_Q_MENU, OnMenu)
    ON_COMMAND_RANGE(501, 503, OnCmd)
END_MESSAGE_MAP()

struct ScreenTest : screentest::Fixture {};

// Predicate for screentest::When that matches the top-level widget standing for dlg's window.
bool IsMirrorOf(QWidget* w, CWnd& dlg) { return screentest::Mirrors(w, dlg.m_hWnd); }

// The actions run inside the When callback while DoModal shows the dialog; the checks after
// DoModal then test what the exchange read back on OK and what the handlers logged.
TEST_F(ScreenTest, APersonTypesClicksAndPicksAndTheModelHearsItAsFromTheDriver) {
    QtDlg dlg;
    bool acted = false;
    // acted records that the callback ran at all, and it is checked after DoModal returns.
    screentest::When([&](QWidget* w) { return IsMirrorOf(w, dlg); }, [&](QWidget* top) {
        acted = true;
        // What the model holds shows: captions without their mnemonic marks, the member in the edit.
        EXPECT_EQ(top->windowTitle(), screentest::Q("屏幕测试"));
        auto* name = qobject_cast<QLineEdit*>(Control(dlg, IDC_Q_NAME));
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->text(), screentest::Q("图层"));
        // The template rectangle 40, 5, 80, 12 in dialog units times 1.5 gives 60, 7.5 taken down
        // to 7, 120 and 18.
        EXPECT_EQ(Control(dlg, IDC_Q_NAME)->geometry(), QRect(60, 7, 120, 18));  // 1.5 pixels per dialog unit
        // The label before the name edit has no WS_TABSTOP, so the edit is the first tab stop.
        EXPECT_TRUE(name->hasFocus());  // the first tab stop, as the model says

        // Typing replaces the selection: one EN_CHANGE per character, as the driver's TypeChars.
        QTest::mouseClick(name, Qt::LeftButton, {}, screentest::Centre(name));
        // Ctrl+A selects the whole "图层", so the first typed character replaces it and the log
        // starts with "EN_CHANGE a" rather than the old text plus a.
        QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(name, "ab");
        EXPECT_EQ(afxtest::Text(dlg, IDC_Q_NAME), "ab");
        QTest::keyClick(name, Qt::Key_Backspace);
        EXPECT_EQ(afxtest::Text(dlg, IDC_Q_NAME), "a");
        EXPECT_EQ(name->text(), QString("a"));

        // The checkbox handler reads the state after the toggle, hence "check 1" in the log.
        QTest::mouseClick(Control(dlg, IDC_Q_CHECK), Qt::LeftButton, {}, screentest::Centre(Control(dlg, IDC_Q_CHECK)));
        EXPECT_TRUE(qobject_cast<QCheckBox*>(Control(dlg, IDC_Q_CHECK))->isChecked());
        // R1 starts the group with WS_GROUP and R2 follows it, so checking R2 clears R1, and
        // DDX_Radio later reads 1.
        QTest::mouseClick(Control(dlg, IDC_Q_R2), Qt::LeftButton, {}, screentest::Centre(Control(dlg, IDC_Q_R2)));
        EXPECT_EQ(afxtest::CheckState(dlg, IDC_Q_R2), BST_CHECKED);
        EXPECT_EQ(afxtest::CheckState(dlg, IDC_Q_R1), BST_UNCHECKED);
        EXPECT_FALSE(qobject_cast<QRadioButton*>(Control(dlg, IDC_Q_R1))->isChecked());

        auto* kind = qobject_cast<QComboBox*>(Control(dlg, IDC_Q_KIND));
        ASSERT_NE(kind, nullptr);
        EXPECT_EQ(kind->count(), 2);
        // Emitting activated directly stands for the drop-down choice without opening the popup;
        // index 1 is the second entry, which DDX_CBIndex reads into m_kind.
        emit kind->activated(1);  // the person's pick from the drop-down list
        auto* list = qobject_cast<QListWidget*>(Control(dlg, IDC_Q_LIST));
        // Clicks the centre of the third row, index 2, on the viewport, because item rectangles
        // are in viewport coordinates.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
        // Expects index 2's entry with a leading asterisk, the same selection that the next two
        // lines read from the model and from the widget.
        EXPECT_EQ(afxtest::Items(dlg, IDC_Q_LIST)[2], "*丙");
        EXPECT_EQ(static_cast<CListBox*>(dlg.GetDlgItem(IDC_Q_LIST))->GetCurSel(), 2);
        EXPECT_TRUE(list->item(2)->isSelected());

        // Code changes the model: the widget follows, and no handler hears of it.
        dlg.SetDlgItemText(IDC_Q_NAME, "代码");
        // Called before each widget check that follows a model change, so the widget shows what
        // code set without any handler firing.
        AfxQtSync();
        EXPECT_EQ(name->text(), screentest::Q("代码"));
        // No handler is mapped for this, and the event list checked after DoModal has no entry for
        // it or for the text set above.
        dlg.GetDlgItem(IDC_Q_MENU)->EnableWindow(FALSE);
        AfxQtSync();
        EXPECT_FALSE(Control(dlg, IDC_Q_MENU)->isEnabled());
        // A read-only edit is shown grey, as the desktop shows it, where a field to type in is white.
        dlg.GetDlgItem(IDC_Q_COUNT)->SendMessage(EM_SETREADONLY, TRUE, 0);
        AfxQtSync();
        auto* count = qobject_cast<QLineEdit*>(Control(dlg, IDC_Q_COUNT));
        ASSERT_NE(count, nullptr);
        EXPECT_TRUE(count->isReadOnly());
        const QImage readOnly = count->grab().toImage(), editable = name->grab().toImage();
        // Both samples sit 4 pixels in from the right edge at mid height, where neither field's
        // short text reaches, so they read the background; grey must be more than 20 lightness
        // units darker than white.
        const QColor grey = readOnly.pixelColor(readOnly.width() - 4, readOnly.height() / 2);
        const QColor white = editable.pixelColor(editable.width() - 4, editable.height() / 2);
        EXPECT_LT(grey.lightness() + 20, white.lightness()) << grey.name().toStdString() << " " << white.name().toStdString();
        screentest::SaveShot(top, "screen_test_dialog");

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);  // the default button: OK
    });
    // Return on the default button ends with IDOK, which runs the exchange: m_name takes "代码" set
    // by code, not the typed "a", and the check, radio and combo values all read back 1.
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(acted);
    EXPECT_EQ(dlg.m_name, CString("代码"));
    EXPECT_EQ(dlg.m_check, 1);
    EXPECT_EQ(dlg.m_radio, 1);
    EXPECT_EQ(dlg.m_kind, 1);
    // Three EN_CHANGE entries for a, b and Backspace, then the checkbox, combo and list; the radio
    // click, SetDlgItemText and EnableWindow add nothing.
    const std::vector<std::string> want = {"EN_CHANGE a", "EN_CHANGE ab", "EN_CHANGE a", "BN_CLICKED check 1",
                                           "CBN_SELCHANGE", "LBN_SELCHANGE"};
    EXPECT_EQ(dlg.events, want);
}

TEST_F(ScreenTest, AFailedExchangeShowsItsBoxOnTheScreenAndKeepsTheDialogOpen) {
    QtDlg dlg;
    screentest::When([&](QWidget* w) { return IsMirrorOf(w, dlg); }, [&](QWidget*) {
        // Typing stops at the limit the exchange set (DDV_MaxChars), as the model's edit does.
        auto* name = qobject_cast<QLineEdit*>(Control(dlg, IDC_Q_NAME));
        // Eight characters are typed over the selection and six are kept, the limit given to
        // DDV_MaxChars.
        QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(name, "abcdefgh");
        EXPECT_EQ(name->text(), QString("abcdef"));
        auto* count = qobject_cast<QLineEdit*>(Control(dlg, IDC_Q_COUNT));
        QTest::mouseClick(count, Qt::LeftButton, {}, screentest::Centre(count));
        QTest::keyClick(count, Qt::Key_A, Qt::ControlModifier);
        // "0" is below the 1 to 99 range of DDV_MinMaxUInt, so the exchange on OK fails at this
        // field.
        QTest::keyClicks(count, "0");
        // Registered before the OK click because the click opens the box; the callback answers it
        // from inside the click by pressing Ok.
        screentest::When([](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; }, [&](QWidget* box) {
            auto* mb = static_cast<QMessageBox*>(box);
            EXPECT_FALSE(mb->text().isEmpty());
            screentest::SaveShot(box, "screen_test_validation_box");
            QTest::mouseClick(mb->button(QMessageBox::Ok), Qt::LeftButton);
        });
        QTest::mouseClick(Control(dlg, IDOK), Qt::LeftButton);
        // The box was answered inside the click; the field keeps the focus with its text selected.
        EXPECT_FALSE(dlg.IsEnded());
        EXPECT_EQ(afxtest::FocusId(), IDC_Q_COUNT);
        EXPECT_EQ(count->window()->focusWidget(), count);
        EXPECT_EQ(count->selectedText(), QString("0"));
        // With "0" still selected, "12" replaces it; Escape then cancels, so no exchange runs and
        // DoModal returns IDCANCEL.
        QTest::keyClicks(count, "12");
        QTest::keyClick(count, Qt::Key_Escape);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // Exactly one box was shown during the dialog, and the inner callback answered it with IDOK.
    ASSERT_EQ(AfxGetMessageLog().size(), 1u);
    EXPECT_EQ(AfxGetMessageLog()[0].nAnswer, IDOK);
    EXPECT_EQ(dlg.m_name, CString("abcdef"));  // read before the failing field
}

TEST_F(ScreenTest, APopupMenuIsAQMenuWhoseChoiceIsPostedToItsOwner) {
    QtDlg dlg;
    screentest::When([&](QWidget* w) { return IsMirrorOf(w, dlg); }, [&](QWidget*) {
        // Set up before clicking the menu button, because OnMenu shows the popup during that
        // click.
        screentest::When([](QWidget* w) { return qobject_cast<QMenu*>(w) != nullptr; }, [&](QWidget* w) {
            auto* menu = static_cast<QMenu*>(w);
            QList<QAction*> acts = menu->actions();
            // The separator counts as an action, so the greyed item 502 is at index 2 and id 503
            // is at index 3.
            ASSERT_EQ(acts.size(), 4);
            EXPECT_TRUE(acts[1]->isSeparator());
            EXPECT_FALSE(acts[2]->isEnabled());
            EXPECT_EQ(acts[3]->text(), screentest::Q("删除"));
            screentest::SaveShot(menu, "screen_test_popup");
            // Making index 3 active and pressing Return picks id 503, the last AppendMenu entry.
            menu->setActiveAction(acts[3]);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        QTest::mouseClick(Control(dlg, IDC_Q_MENU), Qt::LeftButton);
        // The command came after the handler returned, as a posted WM_COMMAND does.
        const std::vector<std::string> want = {"menu returned", "command 503"};
        EXPECT_EQ(dlg.events, want);
        QTest::mouseClick(Control(dlg, IDCANCEL), Qt::LeftButton);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.chosen, 503u);
}

TEST_F(ScreenTest, BoxesAndFileDialogsAnswerWithTheWindowsButtonsAndFlags) {
    // Each row holds a box style, the button pressed on screen and the id that AfxMessageBox must
    // return for it.
    struct { UINT type; QMessageBox::StandardButton press; int answer; } boxes[] = {
        {MB_OK, QMessageBox::Ok, IDOK},
        {MB_OKCANCEL, QMessageBox::Cancel, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, QMessageBox::No, IDNO},
        {MB_YESNOCANCEL, QMessageBox::Yes, IDYES},
    };
    for (const auto& b : boxes) {
        // Registered anew on each pass because every AfxMessageBox call shows a new box; b is
        // captured by reference and is the current row.
        screentest::When([](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; }, [&](QWidget* w) {
            auto* mb = static_cast<QMessageBox*>(w);
            EXPECT_EQ(mb->text(), screentest::Q("保存修改吗？"));
            QTest::mouseClick(mb->button(b.press), Qt::LeftButton);
        });
        EXPECT_EQ(AfxMessageBox("保存修改吗？", b.type), b.answer) << b.type;
    }

    // The directory must exist before the dialog offers a file in it, hence mkpath, which also
    // succeeds when it already exists.
    const std::string dir = CORVANE_TEST_OUTPUT_DIR "/afxqt-files";
    QDir().mkpath(QString::fromStdString(dir));
    const std::string offered = dir + "/方案";
    // FALSE makes this a save dialog; the filter "description|pattern||" becomes one Qt name
    // filter "description (pattern)", and without OFN_OVERWRITEPROMPT the widget does not ask
    // before overwriting.
    CFileDialog save(FALSE, "sch", offered.c_str(), OFN_HIDEREADONLY, "Velmor方案文件(*.sch)|*.sch||");
    save.m_ofn.lpstrTitle = "保存方案";
    screentest::When([](QWidget* w) { return qobject_cast<QFileDialog*>(w) != nullptr; }, [&](QWidget* w) {
        auto* fd = static_cast<QFileDialog*>(w);
        EXPECT_EQ(fd->windowTitle(), screentest::Q("保存方案"));
        EXPECT_EQ(fd->nameFilters(), QStringList(screentest::Q("Velmor方案文件(*.sch) (*.sch)")));
        EXPECT_EQ(fd->defaultSuffix(), QString("sch"));
        EXPECT_TRUE(fd->testOption(QFileDialog::DontConfirmOverwrite));
        static_cast<QDialog*>(fd)->accept();
    });
    EXPECT_EQ(save.DoModal(), IDOK);
    // The offered name has no extension, so the accepted path comes back with the default suffix
    // appended: offered plus ".sch".
    EXPECT_EQ(save.GetPathName().str(), offered + ".sch");
}

}  // namespace

namespace {

// A second template id after 9401, with one date control whose id is 120.
enum { IDD_QT_DATE = 9402, IDC_Q_DATE = 120 };

// Registered at static initialization, like the first template.
const int kDateRegistered = [] {
    AfxRegisterDialogTemplate({IDD_QT_DATE, "日期", 160, 60, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                               {
                                   {IDC_Q_DATE, "SysDateTimePick32", "", WS_TABSTOP, 5, 5, 80, 14},
                                   {IDOK, "Button", "确定", BS_DEFPUSHBUTTON | WS_TABSTOP, 50, 40, 50, 14},
                                   {IDCANCEL, "Button", "取消", BS_PUSHBUTTON | WS_TABSTOP, 105, 40, 50, 14},
                               }});
    return 0;
}();

// Sets the date control in OnInitDialog and logs each DTN_DATETIMECHANGE, formatted as
// year-month-day, in changes.
class DateDlg : public CDialog {
public:
    DateDlg() : CDialog(IDD_QT_DATE) {}
    std::vector<std::string> changes;

protected:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        SYSTEMTIME st{};
        st.wYear = 2024;
        st.wMonth = 3;
        st.wDay = 9;
        static_cast<CDateTimeCtrl*>(GetDlgItem(IDC_Q_DATE))->SetTime(&st);
        return TRUE;
    }
    // The NMHDR pointer heads an NMDATETIMECHANGE, whose st field holds the new value; 32 bytes
    // hold the ten formatted characters with room to spare.
    void OnDateChange(NMHDR* pNM, LRESULT* pResult) {
        const auto* nm = reinterpret_cast<const NMDATETIMECHANGE*>(pNM);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", nm->st.wYear, nm->st.wMonth, nm->st.wDay);
        changes.push_back(buf);
        *pResult = 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(DateDlg, CDialog)
    ON_NOTIFY(DTN_DATETIMECHANGE, IDC_Q_DATE, OnDateChange)
END_MESSAGE_MAP()

int g_fired = 0;
// Timer callback with the TIMERPROC signature; it only counts calls in g_fired, which the timer
// test resets before starting.
void CountTick(HWND, UINT, UINT_PTR, DWORD) { ++g_fired; }

}  // namespace

TEST_F(ScreenTest, TimersFireAsTheirPeriodPassesAndTheModelsCursorShows) {
    QtDlg dlg;
    screentest::When([&](QWidget* w) { return IsMirrorOf(w, dlg); }, [&](QWidget* top) {
        g_fired = 0;
        // Timer id 7 every 10 ms on the dialog's window, calling CountTick; a return of 0 would
        // mean no timer was created.
        ASSERT_NE(SetTimer(dlg.m_hWnd, 7, 10, CountTick), 0u);
        // Twice within a generous while rather than a fixed 200 ms: on a busy machine the event loop may
        // get few turns in 200 ms, and a timer fires at most once a turn.
        for (int turn = 0; turn < 3000 && g_fired < 2; ++turn) QTest::qWait(10);
        EXPECT_GE(g_fired, 2);
        KillTimer(dlg.m_hWnd, 7);
        // Snapshot taken after the kill; 100 ms is ten periods, so a timer still running would
        // almost surely raise the count.
        const int fired = g_fired;
        QTest::qWait(100);
        EXPECT_EQ(g_fired, fired) << "a killed timer stays quiet";

        // The model's cursor over the dialog, and the plain arrow again.
        SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
        AfxQtSync();
        EXPECT_EQ(top->cursor().shape(), Qt::SizeHorCursor);
        SetCursor(LoadCursor(nullptr, IDC_ARROW));
        AfxQtSync();
        EXPECT_EQ(top->cursor().shape(), Qt::ArrowCursor);
        QTest::mouseClick(Control(dlg, IDCANCEL), Qt::LeftButton);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // The timer was killed inside the callback; this confirms it is still absent after the dialog
    // has closed.
    EXPECT_FALSE(HasTimer(dlg.m_hWnd, 7));
}

TEST_F(ScreenTest, TypingIntoTheDateControlIsThePersonsDateChange) {
    DateDlg dlg;
    screentest::When([&](QWidget* w) { return IsMirrorOf(w, dlg); }, [&](QWidget* top) {
        auto* date = qobject_cast<QDateEdit*>(Control(dlg, IDC_Q_DATE));
        ASSERT_NE(date, nullptr);
        EXPECT_EQ(date->date(), QDate(2024, 3, 9));
        // Clicks 4 pixels in from the left, inside the text, so the model's focus moves to the
        // date control.
        QTest::mouseClick(date, Qt::LeftButton, {}, QPoint(4, date->height() / 2));
        EXPECT_EQ(afxtest::FocusId(), IDC_Q_DATE);
        // The day: the caret to its end, the old digits away, two new ones typed.
        QTest::keyClick(date, Qt::Key_End);
        QTest::keyClick(date, Qt::Key_Backspace);
        QTest::keyClick(date, Qt::Key_Backspace);
        QTest::keyClicks(date, "15");
        // Up steps the section the caret is in, so the typed day 15 becomes 16, which both GetTime
        // and the last logged change show.
        QTest::keyClick(date, Qt::Key_Up);
        screentest::SaveShot(top, "screen_test_date");
        SYSTEMTIME st{};
        static_cast<CDateTimeCtrl*>(dlg.GetDlgItem(IDC_Q_DATE))->GetTime(&st);
        EXPECT_EQ(std::make_tuple(st.wYear, st.wMonth, st.wDay), std::make_tuple(WORD(2024), WORD(3), WORD(16)));
        QTest::keyClick(date, Qt::Key_Return);  // the dialog's key: OK
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // Typing and the arrow may each raise a change, so only the last entry is fixed.
    ASSERT_FALSE(dlg.changes.empty());
    EXPECT_EQ(dlg.changes.back(), "2024-03-16");
}

TEST_F(ScreenTest, ARowDraggedOnTheScreenShowsItsDropTargetWhileItMoves) {
    CPropertySheet sheet("字段");
    CSDFieldPage page;
    {
        CPtrList fields;
        for (const char* n : {"A", "B", "C"}) {
            auto* f = new CDaoFieldInfo;
            f->m_strName = n;
            f->m_nType = dbText;
            f->m_lSize = 20;
            fields.AddTail(f);
        }
        page.SetData(&fields, nullptr, 0);
        for (POSITION p = fields.GetHeadPosition(); p;) delete static_cast<CDaoFieldInfo*>(fields.GetNext(p));
    }
    sheet.AddPage(&page);
    std::vector<UINT> dropTargets;
    screentest::When([&](QWidget* w) { return screentest::Mirrors(w, sheet.m_hWnd); }, [&](QWidget* top) {
        // The page's list control is shown as a QTreeWidget whose rows are its top-level items.
        auto* view = qobject_cast<QTreeWidget*>(AfxQtWidget(page.m_ListCtrl.m_hWnd));
        ASSERT_NE(view, nullptr);
        // Item rectangles are in viewport coordinates, which is where the press, moves and release
        // are sent.
        auto centre = [&](int row) { return view->visualItemRect(view->topLevelItem(row)).center(); };
        auto dragImage = [&] { return top->findChild<QLabel*>(QStringLiteral("afxqt_drag_image")); };
        // Pressing on row 0, field A, and then moving starts the drag of that row.
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, centre(0));
        for (int row : {1, 2}) {
            QTest::mouseMove(view->viewport(), centre(row));
            // Records the model's drop highlight for each row passed; both entries are expected to
            // be LVIS_DROPHILITED.
            dropTargets.push_back(page.m_ListCtrl.GetItemState(row, LVIS_DROPHILITED));
            EXPECT_TRUE(view->topLevelItem(row)->isSelected()) << "the drop target shows as the model marks it";
            // The dragged row's image rides with the mouse: its hot spot on the model's cursor, half seen
            // through, with the row's label drawn on it.
            QLabel* image = dragImage();
            ASSERT_NE(image, nullptr);
            EXPECT_TRUE(image->isVisible());
            const ImageListDragState d = ImageList_GetDragState();
            POINT cursor;
            GetCursorPos(&cursor);
            CRect sheetRect;
            sheet.GetWindowRect(&sheetRect);
            // Both sides are relative to the sheet's top-left corner: the label's position plus
            // the drag hot spot must land on the cursor position converted from screen to sheet
            // coordinates.
            EXPECT_EQ(image->pos() + QPoint(d.hotSpot.x, d.hotSpot.y), QPoint(cursor.x - sheetRect.left, cursor.y - sheetRect.top));
            const QImage px = image->pixmap().toImage();
            ASSERT_FALSE(px.isNull());
            // Every pixel must be partly transparent (alpha below 255), and at least one visible
            // pixel with a value under 200 must come from the row's label.
            int dark = 0;
            for (int y = 0; y < px.height(); ++y)
                for (int x = 0; x < px.width(); ++x) {
                    const QColor c = px.pixelColor(x, y);
                    EXPECT_LT(c.alpha(), 255);
                    if (c.alpha() > 0 && c.value() < 200) ++dark;
                }
            EXPECT_GT(dark, 0) << "the row's label";
            if (row == 2) screentest::SaveShot(top, "screen_test_drag_image");
        }
        // Dropping row 0 on row 2 puts A before C, giving B, A, C; the release must also free the
        // mouse capture, clear row 2's highlight and hide the image.
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, centre(2));
        EXPECT_EQ(GetCapture(), nullptr);
        EXPECT_EQ(page.m_ListCtrl.GetItemState(2, LVIS_DROPHILITED), 0u);
        EXPECT_TRUE(!dragImage() || !dragImage()->isVisible()) << "the image goes with the drag";
        QTest::mouseClick(AfxQtWidget(sheet.GetDlgItem(IDOK)->m_hWnd), Qt::LeftButton);
    });
    EXPECT_EQ(sheet.DoModal(), IDOK);
    EXPECT_EQ(dropTargets, (std::vector<UINT>{LVIS_DROPHILITED, LVIS_DROPHILITED}));
    std::vector<std::string> order;
    for (POSITION p = page.m_FieldList.GetHeadPosition(); p;)
        order.push_back(static_cast<CDaoFieldInfo*>(page.m_FieldList.GetNext(p))->m_strName.str());
    EXPECT_EQ(order, (std::vector<std::string>{"B", "A", "C"}));
}

namespace {

// Ids 130 to 132 go to the edit, the button and the pad; these numbers appear in the expected
// OnSetCursor log.
enum { IDD_QT_CURSOR = 9403, IDC_Q_C_EDIT = 130, IDC_Q_C_BUTTON, IDC_Q_C_PAD };

// Registers the window class that the pad control names before the template that uses it, with
// AfxWndProc handling its messages.
const int kCursorRegistered = [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = AfxWndProc;
    wc.lpszClassName = "ScreenPad";  // no class cursor: the dialog chooses one over it
    RegisterClassA(&wc);
    AfxRegisterDialogTemplate({IDD_QT_CURSOR, "光标", 160, 80, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                               {
                                   {IDC_Q_C_EDIT, "Edit", "", WS_BORDER | WS_TABSTOP, 5, 5, 60, 12},
                                   {IDC_Q_C_BUTTON, "Button", "按钮", BS_PUSHBUTTON | WS_TABSTOP, 5, 22, 50, 14},
                                   {IDC_Q_C_PAD, "ScreenPad", "", WS_VSCROLL, 80, 5, 60, 40},
                                   {IDCANCEL, "Button", "取消", BS_PUSHBUTTON | WS_TABSTOP, 105, 60, 50, 14},
                               }});
    return 0;
}();

// A window that paints its whole client area red, with a scroll bar of its own.
class Pad : public CWnd {
public:
    // Fills the whole client rectangle red; the vertical bar lies outside the client area and is
    // not painted here.
    void OnPaint() {
        CPaintDC dc(this);
        CRect rc;
        GetClientRect(&rc);
        dc.FillSolidRect(&rc, RGB(255, 0, 0));
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Pad, CWnd)
    ON_WM_PAINT()
END_MESSAGE_MAP()

// Over the pad's client area the dialog shows the sizing cursor; elsewhere the system chooses.
class CursorDlg : public CDialog {
public:
    CursorDlg() : CDialog(IDD_QT_CURSOR) {}
    // Attached to the pad control by DDX_Control, so its paint handler serves that window.
    Pad m_pad;
    // Each WM_SETCURSOR is recorded as "control-id hit-test message", e.g. "132 1 512" for the
    // pad's client area under WM_MOUSEMOVE.
    std::vector<std::string> asked;

protected:
    void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, IDC_Q_C_PAD, m_pad); }
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        // A range of 0 to 20 gives the pad's WS_VSCROLL bar something to scroll; FALSE skips the
        // redraw.
        m_pad.SetScrollRange(SB_VERT, 0, 20, FALSE);
        return TRUE;
    }
    // pWnd is the window under the mouse. Only the pad's client area gets the four-way sizing
    // cursor and returns TRUE to end the choice; everything else, including the pad's bar at
    // HTVSCROLL, goes to Default.
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
        asked.push_back(std::to_string(pWnd->GetDlgCtrlID()) + " " + std::to_string(nHitTest) + " " + std::to_string(message));
        if (pWnd == &m_pad && nHitTest == HTCLIENT) {
            ::SetCursor(LoadCursor(nullptr, IDC_SIZEALL));
            return TRUE;
        }
        return static_cast<BOOL>(Default());
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CursorDlg, CDialog)
    ON_WM_SETCURSOR()
END_MESSAGE_MAP()

}  // namespace

TEST_F(ScreenTest, TheMouseOverAWindowAsksTheModelForTheCursorAsTheDriversHoverDoes) {
    (void)kCursorRegistered;
    CursorDlg dlg;
    screentest::When([&](QWidget* w) { return IsMirrorOf(w, dlg); }, [&](QWidget* top) {
        QWidget* pad = AfxQtWidget(dlg.m_pad.m_hWnd);
        ASSERT_NE(pad, nullptr);
        // The pad's bar stands beside its client area, which is all the pad paints.
        CRect client, window;
        dlg.m_pad.GetClientRect(&client);
        dlg.m_pad.GetWindowRect(&window);
        // The gap between the window width and the client width is exactly one vertical bar width.
        ASSERT_EQ(window.Width() - client.Width(), GetSystemMetrics(SM_CXVSCROLL));
        auto* bar = pad->findChild<QScrollBar*>();
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(bar->isVisible());
        EXPECT_EQ(bar->geometry(), QRect(client.Width(), 0, window.Width() - client.Width(), client.Height()));
        // A pixel two columns left of the bar is still red, so painting reaches the client edge
        // and the bar starts right after it.
        EXPECT_EQ(pad->grab().toImage().pixelColor(client.Width() - 2, 5), QColor(255, 0, 0));

        // Where the mouse goes: a widget of the screen, a point on it, and the model window and client point.
        struct Spot {
            QWidget* widget;
            QPoint at;
            CWnd* wnd;
            CPoint client;
            Qt::CursorShape shape;
        };
        const Spot spots[] = {
            {Control(dlg, IDC_Q_C_EDIT), {5, 5}, dlg.GetDlgItem(IDC_Q_C_EDIT), {5, 5}, Qt::IBeamCursor},  // its class
            {pad, {5, 5}, &dlg.m_pad, {5, 5}, Qt::SizeAllCursor},                                       // the dialog's choice
            {bar, {8, 20}, &dlg.m_pad, {client.Width() + 8, 20}, Qt::ArrowCursor},                      // the bar: the arrow
            {Control(dlg, IDC_Q_C_BUTTON), {5, 5}, dlg.GetDlgItem(IDC_Q_C_BUTTON), {5, 5}, Qt::ArrowCursor},
            {top, {3, 3}, &dlg, {3, 3}, Qt::ArrowCursor},                                              // the surface
        };
        // The driver's hovers, then the person's moves over the same points: what the dialog was asked
        // last at each (a pointer may pass a point more than once), and the cursor then.
        std::vector<std::string> byDriver, byPerson;
        std::vector<HCURSOR> driverCursors;
        // Clearing asked before each hover keeps earlier spots out; the last entry and the cursor
        // are recorded for each spot.
        for (const Spot& s : spots) {
            dlg.asked.clear();
            ASSERT_TRUE(afxtest::Hover(s.wnd, s.client));
            byDriver.push_back(dlg.asked.empty() ? "" : dlg.asked.back());
            driverCursors.push_back(GetCursor());
        }
        for (const Spot& s : spots) {
            dlg.asked.clear();
            QTest::mouseMove(s.widget, s.at);
            byPerson.push_back(dlg.asked.empty() ? "" : dlg.asked.back());
            EXPECT_EQ(s.widget->cursor().shape(), s.shape) << byPerson.back();
        }
        EXPECT_EQ(byPerson, byDriver);
        // Ids 130, 132, 132, 131 and 0 for the dialog itself; hit tests 1 = HTCLIENT and 7 =
        // HTVSCROLL; message 512 = WM_MOUSEMOVE.
        EXPECT_EQ(byDriver, (std::vector<std::string>{"130 1 512", "132 1 512", "132 7 512", "131 1 512", "0 1 512"}));
        // The edit's class I-beam, the dialog's sizing choice over the pad's client area, and the
        // arrow for the bar, the button and the dialog surface.
        EXPECT_EQ(driverCursors, (std::vector<HCURSOR>{LoadCursor(nullptr, IDC_IBEAM), LoadCursor(nullptr, IDC_SIZEALL),
                                                        LoadCursor(nullptr, IDC_ARROW), LoadCursor(nullptr, IDC_ARROW),
                                                        LoadCursor(nullptr, IDC_ARROW)}));
        screentest::SaveShot(top, "screen_test_cursor_pad");
        QTest::mouseClick(Control(dlg, IDCANCEL), Qt::LeftButton);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}
