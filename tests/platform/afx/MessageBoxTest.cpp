// Message boxes as a Chinese desktop shows them: the buttons of each type with their texts and letters,
// and the caption (the caller's, else the program's name).
#include <afx/afx.h>
#include <afx/Screen.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(MessageBoxes, EachTypeHasTheDesktopsButtonsInOrderWithTheirLetters) {
    struct Case {
        UINT type;
        std::vector<std::pair<int, std::string>> buttons;
    } cases[] = {
        {MB_OK, {{IDOK, "确定"}}},
        {MB_OKCANCEL | MB_ICONQUESTION, {{IDOK, "确定"}, {IDCANCEL, "取消"}}},
        {MB_ABORTRETRYIGNORE, {{IDABORT, "中止(&A)"}, {IDRETRY, "重试(&R)"}, {IDIGNORE, "忽略(&I)"}}},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, {{IDYES, "是(&Y)"}, {IDNO, "否(&N)"}, {IDCANCEL, "取消"}}},
        {MB_YESNO, {{IDYES, "是(&Y)"}, {IDNO, "否(&N)"}}},
        {MB_RETRYCANCEL, {{IDRETRY, "重试(&R)"}, {IDCANCEL, "取消"}}},
        {0x0000000Eu, {{IDOK, "确定"}}},  // a type no box has: a lone OK
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        std::vector<std::pair<int, std::string>> got;
        for (const MessageBoxButton& b : MessageBoxButtons(c.type)) got.emplace_back(b.answer, b.text);
        EXPECT_EQ(got, c.buttons);
        // The default answer is one of the box's own buttons.
        bool found = false;
        for (const auto& b : got) found = found || b.first == MessageBoxDefaultAnswer(c.type);
        EXPECT_TRUE(found);
    }
}

// A screen that keeps the caption each box asked for.
class CaptionScreen : public CWndScreen {
public:
    std::vector<std::string> captions;
    int MessageBox(const CString&, const CString& caption, UINT) override {
        captions.push_back(caption.str());
        return IDOK;
    }
};

TEST(MessageBoxes, ABoxWithoutACaptionCarriesTheProgramsName) {
    CaptionScreen screen;
    AfxSetScreen(&screen);
    AfxMessageBox("无程序对象");
    {
        CWinApp app("图层编辑");
        AfxMessageBox("有程序对象");
        AfxMessageBoxCaption("有标题", "删除图层", MB_OKCANCEL);
        CWnd().MessageBox("窗口的框");
    }
    {
        CWinApp unnamed(nullptr);
        AfxMessageBox("程序对象无名");
    }
    AfxSetScreen(nullptr);
    const std::string program = "test_platform_afx";
    EXPECT_EQ(screen.captions, (std::vector<std::string>{program, "图层编辑", "删除图层", "图层编辑", program}));
    EXPECT_EQ(AfxGetAppName().str(), program);
}

}  // namespace
