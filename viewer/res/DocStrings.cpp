/*
 * Fills the string tables with the document's texts in English and Korean and ties the DVI
 * library's messages to those tables. The English table is added first, then the library's own
 * English refusal texts one by one, then the Korean table, whose refusal entries sit at the same
 * ids. The text hook comes last. Each refusal's id is IDS_DVI_MESSAGE_FIRST plus the library's
 * message number, so both languages and the hook agree on one mapping. Once the hook is set, the
 * library can ask for a message by number and receive the text AfxLoadString finds for it.
 */
#include "viewer/res/DocStrings.h"

#include "dvilib/VrDviError.h"
#include "dvilib/VrDviMessages.h"
#include "platform/ui/StringTable.h"
#include "viewer/res/ViewerStrings.h"

void AddDocStrings() {
    // Two placeholder styles are used, and callers must pass matching arguments: printf style, as
    // %d, %s, %llu, %c and %2X, and numbered inserts, as %1, %2 and %1!s!. In IDS_UNSUPPORTED_HEX
    // each %2X pads to width two with spaces, not zeros, so the values 0x12, 0x34, 0x5 and 0x0
    // print as "1234 5 0". IDS_MAYBE_HTML prints four single characters with %c.
    static const StringTableEntry english[] = {
        {IDS_VIEWER_CAPTION, "Veloran Viewer"},
        {IDS_PICTURES_NOT_RETRIEVED,
         "Not all pictures in the DVI document are not retrived.\nSome pictures may be missed if save now."},
        {IDS_PICTURES_NOT_RETRIEVED_SAVE,
         "Not all pictures in the DVI document are not retrived.\nSome pictures may be missed if save now."},
        {IDS_SAVE_DVI_TITLE, "Save DVI Document"},
        {IDS_SAVE_ATTRIBUTE_ERROR, "File save error!\nprevious file attribute error(error no. :%d)"},
        {IDS_SAVE_UNKNOWN_ERROR, "File save error!\nUnknown error(error no. :%d)"},
        {IDS_SAVE_INVALID_DVI, "The document is not a valid DVI file and cannot be saved."},
        {IDS_SAVE_STILL_ARRIVING, "The document is still arriving; save it when it is complete."},
        {IDS_SAVE_TIFF_FILTER, "Tiff Files (*.tif)|*.tif;*.tiff|All Files (*.*)|*.*||"},
        {IDS_SAVE_PS_FILTER, "PostScript Files (*.ps)|*.ps|All Files (*.*)|*.*||"},
        {IDS_SAVE_PDF_FILTER, "PDF Files (*.pdf)|*.pdf|All Files (*.*)|*.*||"},
        {IDS_FILE_NOT_EXIST, "File not exist!"},
        {IDS_FILE_ACCESS_DENIED, "There is no authority to read file."},
        {IDS_FILE_SHARING_VIOLATION, "Is reading file at other program.\nShared Violation."},
        {IDS_FILE_UNKNOWN_ERROR, "File unknown error."},
        {IDS_NOT_VELORAN_TYPE, "Is not Veloran Type"},
        {IDS_DVI_ERROR_INFORMATION, "DVI Error Information."},
        {IDS_SAVE_CHANGES, "Do you want to save changes to %1!s! before closing?"},
        {IDS_KIND_NOT_SUPPORTED, "This kind of file is not supported."},
        {IDS_ASK_DOWNLOAD, "Do you want to download this file?"},
        {IDS_PRESS_BACK, "Press the \"Back\" button of the web browser."},
        {IDS_MAYBE_HTML,
         "The document file may be HTML.\nThe file may be missing, or error information was sent for security "
         "reasons\n(Note: %c%c%c%c)"},
        {IDS_UNSUPPORTED_HEX, "This document file is not supported.\n(Note: %2X%2X%2X%2X)"},
        {IDS_UNSUPPORTED_LOCAL, "This document file is not supported."},
        {IDS_ALL_FILES_FILTER, "All Files (*.*)|*.*||"},
        {IDS_NO_DOCUMENT, "\nThe document does not exist."},
        {IDS_DOWNLOAD_DONE, "The download is complete. \n\nPress the \"Back\" button of the web browser."},
        {IDS_TEMP_LIMIT_PASSED,
         "%s needs more than %llu MB of temporary files, the bound of one document.\nIt was stopped there "
         "(the bound is the setting \"TempLimitMB\")."},
        {IDS_UPLOAD_CONNECT_FAILED, "Internet connection failed"},
        {IDS_UPLOAD_OPEN_REQUEST_FAILED, "HttpOpenRequest failed"},
        {IDS_UPLOAD_OPEN_LOCAL_FAILED, "Failed to open local file."},
        {IDS_UPLOAD_SEND_FAILED, "Error on HttpSendRequestEx %1\n"},
        {IDS_UPLOAD_WRITE_FAILED, "\nInternetWriteFile failed %1"},
        {IDS_UPLOAD_READ_FAILED, "\nReadFile failed on buffer %1."},
        {IDS_UPLOAD_END_FAILED, "Error on HttpEndRequest."},
        {IDS_UPLOAD_REFUSED, "Error on HttpEndRequest.\nThe server answered %1."},
        {IDS_WEB_TOO_MANY_REDIRECTS, "The server redirected %1 too many times."},
        {IDS_WEB_NO_ANSWER, "The server of %1 did not answer."},
        {IDS_WEB_NO_CONNECTION, "Can not connect to %1."},
        {IDS_WEB_ERROR_STATUS, "The server answered with error %1 for %2."},
        {IDS_WEB_BROKE_OFF, "The transfer of %1 broke off after %2 bytes."},
        {IDS_PS_NO_GHOSTSCRIPT, "Ghostscript is not available: PostScript and PDF documents cannot be shown."},
        {IDS_PS_NO_TEMP_FILE, "No temporary file could be made for the converted document."},
        {IDS_PDF_UNREADABLE, "Ghostscript could not read the PDF document."},
    };
    // The English table goes in before the loop below, which then adds its per-message entries to
    // English one at a time.
    AfxAddStrings(UiLanguage::English, english, int(sizeof english / sizeof english[0]));
    // The library's refusals in English are its own texts.
    for (int m = 1; m < kDviMessageEnd; ++m) {
        // Message m becomes id IDS_DVI_MESSAGE_FIRST + m, so m = 3 gives 48603. Numbers start at 1
        // and stop before kDviMessageEnd, so 48600 itself gets no entry from this loop. The text
        // pointer comes straight from VrDviEnglishText.
        const StringTableEntry e{IDS_DVI_MESSAGE_FIRST + UINT(m), VrDviEnglishText(m)};
        AfxAddStrings(UiLanguage::English, &e, 1);
    }
    // Numbered inserts let a translation reorder its arguments. IDS_WEB_ERROR_STATUS puts %2
    // before %1 in Korean, yet %1 stays the error and %2 what it was for in both languages.
    // IDS_PICTURES_NOT_RETRIEVED and its _SAVE id carry the same text here, as in English. The
    // refusal entries at the end use the same id sum as the English loop, naming each message by
    // its constant rather than by number.
    static const StringTableEntry korean[] = {
        {IDS_VIEWER_CAPTION, "Veloran Viewer"},
        {IDS_PICTURES_NOT_RETRIEVED,
         "DVI 문서의 그림을 모두 받지 못했습니다.\n지금 저장하면 일부 그림이 빠질 수 있습니다."},
        {IDS_PICTURES_NOT_RETRIEVED_SAVE,
         "DVI 문서의 그림을 모두 받지 못했습니다.\n지금 저장하면 일부 그림이 빠질 수 있습니다."},
        {IDS_SAVE_DVI_TITLE, "DVI 문서 저장"},
        {IDS_SAVE_ATTRIBUTE_ERROR, "파일 저장 오류!\n이전 파일의 속성 오류(오류 번호 :%d)"},
        {IDS_SAVE_UNKNOWN_ERROR, "파일 저장 오류!\n알 수 없는 오류(오류 번호 :%d)"},
        {IDS_SAVE_INVALID_DVI, "올바른 DVI 파일이 아니어서 저장할 수 없습니다."},
        {IDS_SAVE_STILL_ARRIVING, "문서를 아직 받고 있습니다. 다 받은 뒤에 저장하십시오."},
        {IDS_SAVE_TIFF_FILTER, "TIFF 파일 (*.tif)|*.tif;*.tiff|모든 파일 (*.*)|*.*||"},
        {IDS_SAVE_PS_FILTER, "PostScript 파일 (*.ps)|*.ps|모든 파일 (*.*)|*.*||"},
        {IDS_SAVE_PDF_FILTER, "PDF 파일 (*.pdf)|*.pdf|모든 파일 (*.*)|*.*||"},
        {IDS_FILE_NOT_EXIST, "파일이 없습니다!"},
        {IDS_FILE_ACCESS_DENIED, "파일을 읽을 권한이 없습니다."},
        {IDS_FILE_SHARING_VIOLATION, "다른 프로그램이 파일을 읽고 있습니다.\n공유 위반입니다."},
        {IDS_FILE_UNKNOWN_ERROR, "알 수 없는 파일 오류입니다."},
        {IDS_NOT_VELORAN_TYPE, "Veloran 형식이 아닙니다"},
        {IDS_DVI_ERROR_INFORMATION, "DVI 오류 정보."},
        {IDS_SAVE_CHANGES, "닫기 전에 %1!s!의 변경 내용을 저장하시겠습니까?"},
        {IDS_KIND_NOT_SUPPORTED, "지원하지 않는 형태의 파일입니다."},
        {IDS_ASK_DOWNLOAD, "이 파일을 다운로드 하시겠습니까?"},
        {IDS_PRESS_BACK, "웹브라우저의 \"뒤로\" 버튼을 누르십시요."},
        {IDS_MAYBE_HTML,
         "문서 파일이 HTML일 확률이 있습니다.\n파일이 없거나 보안상의 문제로 오류정보 전송등\n(참고 : %c%c%c%c)"},
        {IDS_UNSUPPORTED_HEX, "지원하지 않는 문서 파일입니다.\n(참고 : %2X%2X%2X%2X)"},
        {IDS_UNSUPPORTED_LOCAL, "지원하지 않는 문서 파일입니다.."},
        {IDS_ALL_FILES_FILTER, "모든 파일(*.*)|*.*||"},
        {IDS_NO_DOCUMENT, "\n해당 문서가 없습니다."},
        {IDS_DOWNLOAD_DONE, "다운로드가 완료되었습니다. \n\n웹브라우저의 \"뒤로\"버튼을 누르세요."},
        {IDS_TEMP_LIMIT_PASSED,
         "%s 문서가 한 문서의 한도인 %llu MB보다 많은 임시 파일을 필요로 합니다.\n그 자리에서 멈췄습니다 "
         "(한도는 \"TempLimitMB\" 설정입니다)."},
        {IDS_UPLOAD_CONNECT_FAILED, "인터넷 연결에 실패했습니다"},
        {IDS_UPLOAD_OPEN_REQUEST_FAILED, "HttpOpenRequest 실패"},
        {IDS_UPLOAD_OPEN_LOCAL_FAILED, "로컬 파일을 열 수 없습니다."},
        {IDS_UPLOAD_SEND_FAILED, "HttpSendRequestEx 오류 %1\n"},
        {IDS_UPLOAD_WRITE_FAILED, "\nInternetWriteFile 실패 %1"},
        {IDS_UPLOAD_READ_FAILED, "\n버퍼 %1 에서 ReadFile 실패."},
        {IDS_UPLOAD_END_FAILED, "HttpEndRequest 오류."},
        {IDS_UPLOAD_REFUSED, "HttpEndRequest 오류.\n서버 응답 %1."},
        {IDS_WEB_TOO_MANY_REDIRECTS, "서버가 %1을(를) 너무 여러 번 다른 곳으로 보냈습니다."},
        {IDS_WEB_NO_ANSWER, "%1의 서버가 응답하지 않았습니다."},
        {IDS_WEB_NO_CONNECTION, "%1에 연결할 수 없습니다."},
        {IDS_WEB_ERROR_STATUS, "서버가 %2에 대해 오류 %1(으)로 응답했습니다."},
        {IDS_WEB_BROKE_OFF, "%1을(를) 받다가 %2바이트에서 전송이 끊어졌습니다."},
        {IDS_PS_NO_GHOSTSCRIPT, "Ghostscript를 쓸 수 없어 PostScript와 PDF 문서를 보여 줄 수 없습니다."},
        {IDS_PS_NO_TEMP_FILE, "변환한 문서를 담을 임시 파일을 만들 수 없습니다."},
        {IDS_PDF_UNREADABLE, "Ghostscript가 PDF 문서를 읽지 못했습니다."},
        {IDS_DVI_MESSAGE_FIRST + kDviTooShortForPreamble, "파일이 너무 짧아 DVI 프리앰블을 담을 수 없습니다"},
        {IDS_DVI_MESSAGE_FIRST + kDviNoPreamble, "파일이 DVI 프리앰블로 시작하지 않습니다"},
        {IDS_DVI_MESSAGE_FIRST + kDviUnknownId, "알 수 없는 DVI 식별 바이트입니다"},
        {IDS_DVI_MESSAGE_FIRST + kDviUnitOutOfRange, "DVI 단위(분자 또는 분모)가 범위를 벗어났습니다"},
        {IDS_DVI_MESSAGE_FIRST + kDviMagnificationOutOfRange, "확대 배율이 범위를 벗어났습니다"},
        {IDS_DVI_MESSAGE_FIRST + kDviTooManyPages, "문서의 쪽이 뷰어가 다룰 수 있는 것보다 많습니다"},
        {IDS_DVI_MESSAGE_FIRST + kDviEndsInsidePage, "쪽의 중간에서 파일이 끝납니다"},
        {IDS_DVI_MESSAGE_FIRST + kDviEndsInsideSpecial, "스페셜의 중간에서 파일이 끝납니다"},
        {IDS_DVI_MESSAGE_FIRST + kDviSpecialTooLong, "스페셜이 파일의 나머지 부분보다 깁니다"},
        {IDS_DVI_MESSAGE_FIRST + kDviEndsInsideFontDef, "글꼴 정의의 중간에서 파일이 끝납니다"},
        {IDS_DVI_MESSAGE_FIRST + kDviPostambleCutShort, "포스트앰블이 중간에 잘렸습니다"},
        {IDS_DVI_MESSAGE_FIRST + kDviUnexpectedInstruction, "이 자리에 올 수 없는 DVI 명령입니다"},
        {IDS_DVI_MESSAGE_FIRST + kDviUndefinedInstruction, "정의되지 않은 DVI 명령입니다"},
        {IDS_DVI_MESSAGE_FIRST + kDviPageWithoutBop, "시작(bop)이 없는 쪽입니다"},
        {IDS_DVI_MESSAGE_FIRST + kDviPageTooLong, "쪽이 너무 깁니다"},
    };
    // The count uses the same arithmetic as the English table, taken over the Korean array's own
    // length.
    AfxAddStrings(UiLanguage::Korean, korean, int(sizeof korean / sizeof korean[0]));
    // The library says its refusals in the interface's language.
    VrDviSetTextHook([](int message) {
        // The lambda captures nothing, so each call starts from its own empty CString.
        CString text;
        // The id is the same sum as in the tables above. A number for which AfxLoadString finds no
        // entry returns an empty std::string rather than a failure.
        return AfxLoadString(IDS_DVI_MESSAGE_FIRST + UINT(message), text) ? text.str() : std::string();
    });
}
