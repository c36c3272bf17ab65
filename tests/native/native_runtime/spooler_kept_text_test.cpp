// An unconfirmed label of a system printer whose job the print server still holds, its cancel
// not yet confirmed: the operator is told, in the window's language, that it may still come
// out when the print server is back, besides looking at the printer.
#include "core/printer/model/spooler_cancel.h"
#include "native/native_runtime/frame/operator_texts.h"

#include <gtest/gtest.h>

#include <string>

namespace native_runtime {
namespace {

TEST(UnconfirmedSpoolerLabel, SaysItMayStillComeOutWhenThePrintServerIsBack) {
    const std::string kept =
        "DELIVERY_UNCERTAIN: Windows spooler EndDocPrinter: CUPS job 2 on queue Zebra did not "
        "complete within 40000 ms, last processing; cancelling it failed: no answer; " +
        std::string(printer::kSpoolerCancelKeptCode) +
        ": the print server still holds the job; automatic replay suppressed";
    const std::string cancelled =
        "DELIVERY_UNCERTAIN: Windows spooler EndDocPrinter: CUPS job 2 on queue Zebra stopped; "
        "it was cancelled; automatic replay suppressed";
    const struct {
        const char* language;
        const char* source;
        const std::string& cause;
        const char16_t* text;
    } cases[] = {
        {"ru", "pack", kept,
         u"Этикетка упаковки могла быть напечатана: посмотрите на принтер, прежде чем печатать её "
         u"снова. Задание ещё на сервере печати, и его отмена не подтверждена: этикетка может "
         u"выйти, когда сервер печати снова заработает"},
        {"en", "box", kept,
         u"The box label may have been printed: look at the printer before printing it again. The "
         u"job is still at the print server and its cancel is not confirmed: the label may still "
         u"come out when the print server is back"},
        {"de", "repeat", kept,
         u"Der Etikettennachdruck wurde möglicherweise gedruckt: sehen Sie am Drucker nach, bevor "
         u"Sie ihn erneut drucken. Der Auftrag liegt noch am Druckserver und sein Abbruch ist "
         u"nicht bestätigt: Das Etikett kann noch herauskommen, sobald der Druckserver wieder "
         u"läuft"},
        {"uk", "pallet", kept,
         u"Палетний лист могло бути надруковано: перевірте принтер, перш ніж друкувати його знову. "
         u"Завдання ще на сервері друку, і його скасування не підтверджено: етикетка ще може "
         u"вийти, коли сервер друку знову запрацює"},
        {"en", "pack", cancelled,
         u"The pack label may have been printed: look at the printer before printing it "
         u"again"},
    };
    for (const auto& c : cases) {
        weighing::RootState root;
        root.set_language(QString::fromUtf8(c.language));
        const AttentionText shown = print_uncertain_text(root, c.source, c.cause);
        EXPECT_EQ(shown.text, QString::fromUtf16(c.text)) << c.language << " " << c.source;
        // The print server's own words stay beside it, as the detail.
        EXPECT_EQ(shown.detail, QString::fromStdString(c.cause)) << c.language << " " << c.source;
    }
}

}  // namespace
}  // namespace native_runtime
