// Texts the operator reads: counted nouns, stored times and failed-print captions in the
// window's language.
#include "native/native_runtime/frame/operator_texts.h"
#include "native/weighing/counted_nouns.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <utility>

namespace native_runtime {
namespace {

using weighing::Language;

// The forms come in one string, parted by bars: one, few and many for Russian and Ukrainian, one
// and other for English and German. The count picks the form and is written in front of it.
TEST(CountedNouns, AgreeWithTheirNumberInEveryLanguage) {
    struct Case {
        std::int64_t count;
        Language language;
        const char16_t* forms;
        const char16_t* text;
    };
    const char16_t* ru = u"товар|товара|товаров";
    const char16_t* uk = u"товар|товари|товарів";
    const char16_t* en = u"product|products";
    const char16_t* de = u"Produkt|Produkte";
    // In Russian and Ukrainian the last two digits go first: 11 to 14 take the third form, so 111
    // and 112 do too. Otherwise the last digit decides: 1 takes the first form, 2 to 4 the second,
    // the rest the third. 1234 ends in 34, so its 4 takes the second. The sign plays no part in
    // the choice. INT64_MIN ends in 08 and takes the third form; its positive value does not fit
    // the type, so it cannot simply be negated.
    const Case cases[] = {
        {0, Language::ru, ru, u"0 товаров"},
        {1, Language::ru, ru, u"1 товар"},
        {2, Language::ru, ru, u"2 товара"},
        {3, Language::ru, ru, u"3 товара"},
        {4, Language::ru, ru, u"4 товара"},
        {5, Language::ru, ru, u"5 товаров"},
        {11, Language::ru, ru, u"11 товаров"},
        {12, Language::ru, ru, u"12 товаров"},
        {14, Language::ru, ru, u"14 товаров"},
        {21, Language::ru, ru, u"21 товар"},
        {22, Language::ru, ru, u"22 товара"},
        {111, Language::ru, ru, u"111 товаров"},
        {112, Language::ru, ru, u"112 товаров"},
        {1234, Language::ru, ru, u"1234 товара"},
        {1001, Language::ru, ru, u"1001 товар"},
        {-2, Language::ru, ru, u"-2 товара"},
        {1, Language::uk, uk, u"1 товар"},
        {3, Language::uk, uk, u"3 товари"},
        {13, Language::uk, uk, u"13 товарів"},
        {25, Language::uk, uk, u"25 товарів"},
        {0, Language::en, en, u"0 products"},
        {1, Language::en, en, u"1 product"},
        {2, Language::en, en, u"2 products"},
        {21, Language::en, en, u"21 products"},
        {1, Language::de, de, u"1 Produkt"},
        {3, Language::de, de, u"3 Produkte"},
        // A noun written with one form only is used for every count.
        {3, Language::ru, u"шт.", u"3 шт."},
        {INT64_MIN, Language::ru, ru, u"-9223372036854775808 товаров"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(weighing::counted_text(c.count, QStringView(c.forms), c.language),
                  QString::fromUtf16(c.text))
            << c.count << " in language " << static_cast<int>(c.language);
    }
}

// A noun added to the table with a form too few would only show at certain counts, so the number
// of forms is checked here for each language at once.
TEST(CountedNouns, EveryCountedNounOfTheTableHasItsFormsInEveryLanguage) {
    const auto table = weighing::UiTextTable::built_in();
    for (const char16_t* name :
         {u"jobs_counted_forms", u"products_counted_forms", u"boxes_counted_forms",
          u"packages_counted_forms", u"packages_in_box_counted_forms"}) {
        // The first row names std::pair because the type of the list is deduced from it; the bare
        // braces that follow cannot supply a type.
        for (const auto& [language, forms] : {std::pair{Language::ru, 3},
                                              {Language::uk, 3},
                                              {Language::en, 2},
                                              {Language::de, 2}}) {
            EXPECT_EQ(table.text(QStringView(name), language).split(u'|').size(), forms)
                << QString::fromUtf16(name).toStdString() << " " << static_cast<int>(language);
        }
    }
}

TEST(StoredTimes, ShowLocalTimeToTheSecondInOneFormForEveryLanguage) {
    // A fixed offset of three hours instead of a named zone, so that the results depend neither on
    // the machine's own zone nor on its time zone data.
    const QTimeZone moscow(3 * 3600);
    struct Case {
        const char* stored;
        const char16_t* text;
    };
    // 20:07:41 UTC plus three hours is 23:07:41, and the fraction is cut off. 22:30 at +01:00 is
    // 21:30 UTC, which is 00:30 of the next day and here of the next year. Small t and z are
    // accepted, but a dot with no digits behind it makes the text no time.
    const Case cases[] = {
        {"2026-12-17T20:07:41.603032337Z", u"17.12.2026 23:07:41"},
        {"2026-12-17T20:07:41Z", u"17.12.2026 23:07:41"},
        {"2026-12-31T22:30:00+01:00", u"01.01.2027 00:30:00"},
        {"2026-12-17t20:07:41.5z", u"17.12.2026 23:07:41"},
        // What is no time stays as it was stored, so nothing is hidden from the operator.
        {"вчера", u"вчера"},
        {"2026-13-40T20:07:41Z", u"2026-13-40T20:07:41Z"},
        {"2026-12-17T20:07:41.Z", u"2026-12-17T20:07:41.Z"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stored_time_text(c.stored, moscow), QString::fromUtf16(c.text)) << c.stored;
    // 86,399,999 ms is 23:59:59.999 UTC, which is 02:59:59 three hours further east. The
    // milliseconds are cut, not rounded: rounding would show 03:00:00.
    EXPECT_EQ(time_of_day(QDateTime::fromMSecsSinceEpoch(86'399'999, QTimeZone::utc()), moscow),
              u"02:59:59"_qs);
}

// Ages are the difference of two times in milliseconds, given in the largest whole unit and always
// rounded down. A time of 0 means that nothing was received yet, whatever the present time is.
TEST(Ages, SayHowLongAgoInTheLanguageOfTheWindow) {
    struct Case {
        const char* language;
        std::int64_t at, now;
        const char16_t* text;
    };
    // 10,999 - 1000 is 9,999 ms, just under the ten seconds from which a number is shown; 11,000
    // gives exactly 10 s. 3,600,999 - 1000 is one millisecond short of an hour and still reads 59
    // minutes. A time ahead of the present, 6000 against 1000, counts as just now and gives no
    // negative age.
    const Case cases[] = {
        {"ru", 0, 5000, u"нет данных"},
        {"ru", 1000, 10'999, u"только что"},
        {"ru", 6000, 1000, u"только что"},
        {"ru", 1000, 11'000, u"10 сек назад"},
        {"ru", 1000, 3'600'999, u"59 мин назад"},
        {"ru", 1000, 86'401'000, u"1 дн назад"},
        {"en", 0, 5000, u"no data"},
        {"en", 1000, 3'601'000, u"1 h ago"},
        {"en", 1000, 61'000, u"1 min ago"},
        {"uk", 1000, 11'000, u"10 с тому"},
    };
    for (const auto& c : cases) {
        weighing::RootState root;
        root.set_language(QString::fromUtf8(c.language));
        EXPECT_EQ(age_text(root, c.at, c.now), QString::fromUtf16(c.text))
            << c.language << " " << c.at << " " << c.now;
    }
}

// A failed print names what was printed and why in the window's language; what the transport
// or the database said stands apart as the detail, never in the text the operator reads first.
TEST(PrintFailures, SayWhatFailedAndWhyInTheWindowsLanguageWithTheCauseAsTheDetail) {
    // The causes are worded as the parts below the window report them: English from the transport,
    // the database and the print system, Russian for the station's own refusals. The Russian
    // wording is what a refusal is recognised by in every window language, so changing it where it
    // is raised breaks its translation.
    const char* refused = "TCP printer connect 127.0.0.1:52103: Connection refused (os error 111)";
    const char* locked = "failed to begin record-pack transaction: database is locked";
    const char* full = "failed to commit record-pack transaction: database or disk is full";
    const char* silent = "TCP printer connect 10.0.0.9:9100: connection timed out";
    const char* own = "перед печатью паллетного листа закройте текущий короб";
    const char* held_by_queue =
        "Windows spooler EndDocPrinter: CUPS job 7 on Holding was held by the queue for 2104 ms "
        "and not printed (job-hold-until-specified)";
    struct Case {
        const char* language;
        const char* source;
        const char* cause;
        const char16_t* text;
    };
    // The source picks the headline and the cause picks the line beneath it. A locked or full
    // database changes the headline for a pack to not recorded, while a reprint with the same
    // cause keeps its own headline, since it records no new pack. A source without a headline of
    // its own, such as fixed, gets the general one. An empty cause leaves the headline alone, with
    // no line break after it.
    const Case cases[] = {
        {"ru", "pack", refused,
         u"Этикетка упаковки не напечатана\nПринтер отказал в соединении: проверьте, что он "
         u"включён, и его адрес в настройках"},
        {"en", "pack", refused,
         u"The pack label was not printed\nThe printer refused the connection: check that it "
         u"is switched on and its address in the settings"},
        {"de", "box", refused,
         u"Das Kartonetikett wurde nicht gedruckt\nDer Drucker hat die Verbindung abgelehnt: "
         u"Prüfen Sie, ob er eingeschaltet ist, und seine Adresse in den Einstellungen"},
        // A pack the database would not take was not recorded: that is the headline.
        {"ru", "auto-pack", locked,
         u"Упаковка не записана\nБаза данных станции занята: подождите несколько секунд и "
         u"повторите"},
        {"en", "pack", full,
         u"The pack was not recorded\nThe station’s disk is full: nothing was recorded or sent. "
         u"Free some disk space and try again"},
        {"en", "repeat", locked,
         u"The label reprint was not printed\nThe station’s database is busy: wait a few seconds "
         u"and try again"},
        {"de", "pallet", silent,
         u"Das Palettenblatt wurde nicht gedruckt\nDer Drucker ist nicht erreichbar: Prüfen Sie "
         u"Kabel, Netzwerk und Stromversorgung"},
        {"en", "fixed", silent,
         u"Printing failed\nThe printer cannot be reached: check its cable, the network and its "
         u"power"},
        // The station's own refusal says what to do already: in the window's language it is the
        // second line, and no raw line repeats it.
        {"ru", "pallet", own,
         u"Паллетный лист не напечатан\nПеред печатью паллетного листа закройте текущий короб"},
        {"en", "pallet", own,
         u"The pallet sheet was not printed\nClose the current box before printing the pallet "
         u"sheet"},
        {"de", "repeat", "нет сохранённой этикетки для повтора",
         u"Der Etikettennachdruck wurde nicht gedruckt\nEs gibt kein gespeichertes Etikett zum "
         u"Wiederholen"},
        {"en", "pack", "", u"The pack label was not printed"},
        // A press refused before the record: nothing was recorded, and no label failed.
        {"ru", "pack", "вес брутто должен быть больше нуля",
         u"Нажатие отклонено: ничего не записано\nВес брутто должен быть больше нуля"},
        {"en", "auto-pack", "выберите товар перед печатью",
         u"The press was refused: nothing was recorded\nSelect a product before printing"},
        // A system print queue that held the label unstarted: it did not print, and the
        // operator hears so in the window's language, the print system's words beneath.
        {"ru", "auto-pack", held_by_queue,
         u"Этикетка упаковки не напечатана\nСистемная очередь печати задержала этикетку, и она "
         u"не напечатана"},
        {"en", "repeat", held_by_queue,
         u"The label reprint was not printed\nThe system print queue held the label, and it was "
         u"not printed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.source + " " + c.cause);
        weighing::RootState root;
        root.set_language(QString::fromUtf8(c.language));
        const AttentionText shown = print_failure_text(root, c.source, c.cause);
        EXPECT_EQ(shown.text, QString::fromUtf16(c.text));
        // A cause recognised as the station's own refusal is already told in the text, so the
        // detail must be empty. Any other cause has to come through unchanged, since it is the
        // only place where the raw words can still be read.
        EXPECT_EQ(shown.detail, station_refusal_text(root, c.cause).isEmpty()
                                    ? QString::fromUtf8(c.cause)
                                    : QString());
    }
}

// The transport's own English beneath a reason reads in the window's language, with the
// printer's name and the wait it names; a cause of no known phrasing stands as it is.
TEST(PrintCauses, ReadInTheWindowsLanguageWithTheirNamesAndNumbers) {
    // The name and the wait have to be picked out of this line: the name stands between the
    // quotes, and 4922 ms is shown as 5 s.
    const char* fast = "printer \"Pack ZPL\" unreachable (failing fast for 4922ms)";
    const char* held = "the printer is paused: the label will print when it is ready";
    const char* other = "TCP printer connect 127.0.0.1:52103: Connection refused (os error 111)";
    struct Case {
        const char* language;
        const char* cause;
        const char16_t* shown;
    };
    // A null text stands for the sentence for a paused printer, which is taken from the root below
    // and so is not repeated here in each language.
    const Case cases[] = {
        {"ru", fast, u"Принтер «Pack ZPL» недоступен: станция не пробует связаться с ним ещё 5 с"},
        {"en", fast,
         u"The printer «Pack ZPL» is out of reach: the station does not try it again "
         u"for 5 s"},
        {"ru", held, nullptr},
        {"en", held, nullptr},
        {"en", other, u"TCP printer connect 127.0.0.1:52103: Connection refused (os error 111)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.cause);
        weighing::RootState root;
        root.set_language(QString::fromUtf8(c.language));
        const QString expected = c.shown ? QString::fromUtf16(c.shown)
                                         : print_held_text(root, printer::PrinterHold::paused);
        // The same cause reaches the operator by three ways: alone, beneath a failed print and
        // beneath an unconfirmed one. All three must read alike, so a new phrasing has to be
        // handled where they share it.
        EXPECT_EQ(cause_text(root, c.cause), expected);
        EXPECT_EQ(print_failure_text(root, "pack", c.cause).detail, expected);
        EXPECT_EQ(print_uncertain_text(root, "pack", c.cause, printer::PrinterHold::none).detail,
                  expected);
    }
}

// Whether a label may be on paper is the delivery's flag, not its words; the words only sort a
// failure, and anything unknown is "other" rather than a guess.
TEST(PrintFailures, AreSortedByTheSystemsWordsForRefusalReachAndALockedDatabase) {
    // Linux reports a refused connection as error 111 and Windows as 10061; the row with the bare
    // number shows that the number is enough when the words are missing. A missing serial device
    // and a host name that cannot be resolved both count as out of reach. An uncertain delivery
    // with a broken pipe stays other, since this sorting is for prints that failed, and so does an
    // empty text.
    const std::pair<const char*, PrintReason> cases[] = {
        {"TCP printer connect 127.0.0.1:1: Connection refused (os error 111)",
         PrintReason::refused},
        {"connect: os error 10061", PrintReason::refused},
        {"TCP printer connect 192.0.2.1:9100: connection timed out", PrintReason::unreachable},
        {"TCP printer connect: No route to host (os error 113)", PrintReason::unreachable},
        {"serial printer /dev/ttyUSB9: No such file or directory", PrintReason::unreachable},
        {"resolve printer.local: Name or service not known", PrintReason::unreachable},
        {"failed to begin record-pack transaction: database is locked", PrintReason::database_busy},
        {"durable store: SQLITE_BUSY", PrintReason::database_busy},
        {"failed to commit record-pack transaction: database or disk is full",
         PrintReason::disk_full},
        {"failed to write /data/pan: No space left on device (os error 28)",
         PrintReason::disk_full},
        {"DELIVERY_UNCERTAIN: TCP printer write: Broken pipe", PrintReason::other},
        {"шаблон этикетки #3 не найден", PrintReason::other},
        {"Windows spooler EndDocPrinter: CUPS job 4 on Holding was held by the queue for 2103 ms "
         "and not printed (job-hold-until-specified)",
         PrintReason::queue_held},
        {"", PrintReason::other},
    };
    for (const auto& [text, reason] : cases) EXPECT_EQ(failure_reason(text), reason) << text;
    // Called without a hold, the reason is plainly unconfirmed. A printer that reported a hold has
    // explained itself, and paused, out of paper and open head all lead to the same reason.
    EXPECT_EQ(unconfirmed_reason(), PrintReason::unconfirmed);
    for (auto hold : {printer::PrinterHold::paused, printer::PrinterHold::paper_out,
                      printer::PrinterHold::head_open})
        EXPECT_EQ(unconfirmed_reason(hold), PrintReason::held);
}

// A label the printer did not confirm keeps its headline (it may be on paper, look first); the
// transport's words are the detail; a printer that said it holds the label adds that it prints
// once ready. Every reason has its sentence in every language.
TEST(PrintUncertain, KeepsTheProtocolTextOutOfTheHeadlineInEveryLanguage) {
    // A line as the transport writes it, with its marker, the system's error, the byte count and
    // the phase. The checks below look for pieces of exactly this kind in the texts meant for the
    // operator.
    const char* cause =
        "DELIVERY_UNCERTAIN: TCP printer write: Connection reset by peer (os error 104) (2671 "
        "bytes written, phase=flush); automatic replay suppressed";
    for (const char* language : {"ru", "en", "de", "uk"}) {
        SCOPED_TRACE(language);
        weighing::RootState root;
        root.set_language(QString::fromUtf8(language));
        const AttentionText shown = print_uncertain_text(root, "box", cause);
        // No hold is passed, so the second line is drawn from the cause: a reset by the peer
        // counts as a closed connection.
        EXPECT_EQ(shown.text,
                  root.print_uncertain_box_text() + u'\n' + root.unconfirmed_cause_closed_text());
        EXPECT_EQ(shown.detail, QString::fromUtf8(cause));
        // The cause is the same as before, but the hold takes precedence over it: the second line
        // now tells of the waiting printer and no longer of the closed connection.
        const AttentionText held =
            print_uncertain_text(root, "pack", cause, printer::PrinterHold::paper_out);
        EXPECT_EQ(held.text,
                  root.print_uncertain_pack_text() + u'\n' + reason_text(root, PrintReason::held));
        // The sentences come from the table, so an entry that is missing in one language would
        // leave an empty line beneath the headline. Looking for the marker, the protocol name and
        // the error number catches raw words that slipped into a sentence.
        for (auto reason : {PrintReason::unconfirmed, PrintReason::held, PrintReason::refused,
                            PrintReason::unreachable, PrintReason::database_busy,
                            PrintReason::disk_full, PrintReason::other}) {
            const QString text = reason_text(root, reason);
            EXPECT_FALSE(text.isEmpty());
            EXPECT_FALSE(text.contains(u"DELIVERY") || text.contains(u"TCP") ||
                         text.contains(u"os error"))
                << text.toStdString();
        }
    }
}

// The dialog says in the window's language why a label is unconfirmed, from the transport's
// own words: the printer did not answer behind it, closed the connection, or stopped reading.
TEST(PrintUncertain, SaysWhyTheLabelIsUnconfirmedInEveryLanguage) {
    // One cause with the two things read from it independently: why the label is unconfirmed, and
    // whether the printer took a part of it only. The flag defaults to false, so the rows name it
    // only where a part was taken.
    struct Case {
        const char* cause;
        UnconfirmedCause why;
        bool cut = false;  // the printer took only part of the label
    };
    // The counts decide whether a label was cut. 1024 of 2671 bytes acknowledged is a part, so it
    // is cut; 0 of 2671 means that nothing was taken, so it is not, though the printer stopped
    // reading in both. The bytes written in the flush phase alone prove no cut, whereas a write
    // that timed out in the write phase does. The spooler's 100 of 900 bytes is cut even with the
    // cause unknown.
    const Case cases[] = {
        {"DELIVERY_UNCERTAIN: TCP printer write: the printer did not answer the status query after "
         "the label within 3000 ms; it may not have read the label (2671 bytes written, "
         "phase=flush); automatic replay suppressed",
         UnconfirmedCause::no_answer},
        {"DELIVERY_UNCERTAIN: TCP printer write: the printer's answer to the status query after "
         "the label is no status answer (3 bytes: \"abc\"); automatic replay suppressed",
         UnconfirmedCause::no_answer},
        {"printer job completion timed out", UnconfirmedCause::no_answer},
        {"DELIVERY_UNCERTAIN: TCP printer write: the printer closed the connection without a "
         "whole answer to the status query after the label (end of stream) (2671 bytes written, "
         "phase=flush); automatic replay suppressed",
         UnconfirmedCause::closed},
        {"DELIVERY_UNCERTAIN: TCP printer write: Connection reset by peer (os error 104) (2671 "
         "bytes written, phase=flush); automatic replay suppressed",
         UnconfirmedCause::closed},
        {"DELIVERY_UNCERTAIN: TCP printer write: the printer acknowledged 1024 of 2671 bytes and "
         "no more within 5000 ms (2671 bytes written, phase=flush); automatic replay suppressed",
         UnconfirmedCause::stopped_reading, true},
        // The status query behind the label is refused two ways: by a reset (the printer ended
        // the connection) or by a full window (it stopped reading).
        {"DELIVERY_UNCERTAIN: TCP printer write: the printer did not take the status query after "
         "the label: Connection reset by peer (os error 104) (2777 bytes written, phase=flush); "
         "automatic replay suppressed",
         UnconfirmedCause::closed},
        {"DELIVERY_UNCERTAIN: TCP printer write: the printer did not take the status query after "
         "the label: Broken pipe (os error 32) (2777 bytes written, phase=flush); automatic "
         "replay suppressed",
         UnconfirmedCause::closed},
        {"DELIVERY_UNCERTAIN: TCP printer write: the printer did not take the status query after "
         "the label: Resource temporarily unavailable: timed out (2777 bytes written, "
         "phase=flush); automatic replay suppressed",
         UnconfirmedCause::stopped_reading},
        {"DELIVERY_UNCERTAIN: TCP printer write: the printer closed the connection after "
         "acknowledging 1024 of 2671 bytes: end of stream (2671 bytes written, phase=flush); "
         "automatic replay suppressed",
         UnconfirmedCause::closed, true},
        {"DELIVERY_UNCERTAIN: TCP printer write: the printer acknowledged 0 of 2671 bytes and "
         "no more within 5000 ms (2671 bytes written, phase=flush); automatic replay suppressed",
         UnconfirmedCause::stopped_reading},
        {"DELIVERY_UNCERTAIN: TCP printer write: Resource temporarily unavailable: timed out "
         "(65536 bytes written, phase=write); automatic replay suppressed",
         UnconfirmedCause::stopped_reading, true},
        {"DELIVERY_UNCERTAIN: Windows spooler WritePrinter: the spooler took 100 of 900 bytes; "
         "automatic replay suppressed",
         UnconfirmedCause::unknown, true},
        {"DURABLE_RECEIPT_PERSISTENCE_UNCERTAIN: transport accepted but receipt update failed: "
         "disk I/O error",
         UnconfirmedCause::unknown},
        {"DELIVERY_UNCERTAIN: Windows spooler EndDocPrinter: CUPS job 2 on queue Zebra did not "
         "complete within 40000 ms; cancelling it failed: no answer; automatic replay suppressed",
         UnconfirmedCause::unknown},
    };
    // This needs no window and no language, since the cause is read from the words alone. The cut
    // flag is checked through the headline in the loop below.
    for (const auto& c : cases) EXPECT_EQ(unconfirmed_cause(c.cause), c.why) << c.cause;
    for (const char* language : {"ru", "en", "de", "uk"}) {
        SCOPED_TRACE(language);
        weighing::RootState root;
        root.set_language(QString::fromUtf8(language));
        for (const auto& c : cases) {
            // Taken from the expected cause and not from the line itself, so the dialog is
            // compared with what the row says and not with a second reading of the same words.
            const QString why = unconfirmed_cause_text(root, c.why);
            const AttentionText shown = print_uncertain_text(root, "pack", c.cause);
            // Part of a label on paper may be cut short: it is not headlined as maybe printed.
            const QString headline =
                c.cut ? root.print_partial_pack_text() : root.print_uncertain_pack_text();
            // A cause with no sentence of its own leaves the headline alone, without a line break
            // that would show as an empty line. The raw words remain in the detail in either case,
            // so nothing is lost when the cause is not recognised.
            EXPECT_EQ(shown.text, why.isEmpty() ? headline : headline + u'\n' + why) << c.cause;
            EXPECT_EQ(shown.detail, QString::fromUtf8(c.cause));
        }
    }
    weighing::RootState root;
    root.set_language(u"de"_qs);
    // The loops above compare the dialog with the table's own texts, which would hold for a wrong
    // sentence too. This pins one of them word for word.
    EXPECT_EQ(unconfirmed_cause_text(root, UnconfirmedCause::closed),
              u"Der Drucker hat die Verbindung geschlossen, ohne das Etikett zu bestätigen"_qs);
}

// A label is named by its kind, number and product in the window's language: pack 2 and box 2
// are two labels.
TEST(LabelNames, GiveKindNumberAndProductInTheWindowsLanguage) {
    // The number is the same 2 in each row, so names can differ by kind, product and language
    // only.
    struct Case {
        const char* language;
        const char* kind;
        const char* product;
        const char16_t* name;
    };
    // Without a product the dot that parts it from the number goes as well. A repeat is called
    // simply a label, as the kind of what was printed is not given. German writes Nr. where the
    // other languages use the number sign, so the number has to be placed by the translated text
    // and cannot be glued on in code.
    const Case cases[] = {
        {"ru", "pack", "Молоко 3,2%", u"упаковка №2 · Молоко 3,2%"},
        {"ru", "box", "Молоко 3,2%", u"короб №2 · Молоко 3,2%"},
        {"en", "pack", "Milk", u"pack №2 · Milk"},
        {"en", "box", "Milk", u"box №2 · Milk"},
        {"en", "pallet", "", u"pallet №2"},
        {"de", "pack", "Milch", u"Packung Nr. 2 · Milch"},
        {"de", "box", "", u"Karton Nr. 2"},
        {"de", "pallet", "", u"Palette Nr. 2"},
        {"uk", "repeat", "", u"етикетка №2"},
    };
    for (const auto& c : cases) {
        weighing::RootState root;
        root.set_language(QString::fromUtf8(c.language));
        EXPECT_EQ(label_name(root, c.kind, "2", c.product), QString::fromUtf16(c.name))
            << c.language << " " << c.kind;
    }
}

// Every refusal, alert, toast and dialog text the station tells its operator, as the table holds
// it: an English or a German station reads it in its own language, with nothing Russian but
// the weighing screen's fixed captions a sentence names, and with the same placeholders as the
// Russian text.
TEST(StationTexts, EveryRefusalToastAndDialogIsInTheStationsLanguage) {
    const auto table = weighing::UiTextTable::built_in();
    // The keys are listed by hand, so a text added to the table is checked only once its key is
    // added here too. Checks are made against the table itself, with no window involved.
    const char16_t* names[] = {
        u"print_running_text",
        u"success_box_printed_text",
        u"success_box_without_label_text",
        u"success_pack_box_closed_text",
        u"success_label_accepted_text",
        u"success_repeat_accepted_text",
        u"success_pallet_printed_text",
        u"success_pallet_closed_text",
        u"success_auto_box_closed_text",
        u"success_auto_accepted_text",
        u"refusal_close_box_before_sheet_text",
        u"refusal_close_box_before_pallet_text",
        u"refusal_no_open_pallet_text",
        u"refusal_empty_pallet_text",
        u"refusal_no_pallet_template_text",
        u"refusal_no_stored_label_text",
        u"refusal_choose_product_text",
        u"refusal_no_gross_weight_text",
        u"refusal_no_pack_template_text",
        u"refusal_operation_running_text",
        u"logout_refused_text",
        u"logout_close_box_weighing_text",
        u"logout_close_fixed_box_text",
        u"logout_close_pallet_text",
        u"logout_close_work_text",
        u"logout_cancelled_text",
        u"operator_session_failed_text",
        u"operator_chosen_text",
        u"operator_choose_next_text",
        u"pin_wrong_text",
        u"login_failed_text",
        u"pin_title_text",
        u"pin_checking_text",
        u"pin_digits_text",
        u"pin_hint_text",
        u"pin_clear_caption",
        u"pin_cancel_caption",
        u"pin_login_caption",
        u"login_title_text",
        u"login_hint_text",
        u"login_no_operators_text",
        u"login_no_lock_text",
        u"login_without_operator_caption",
        u"login_code_text",
        u"login_no_code_text",
        u"login_pin_caption",
        u"login_enter_caption",
        u"server_data_applied_text",
        u"system_devices_refreshed_text",
        u"update_refusal_feed_timeout_text",
        u"update_refusal_feed_missing_text",
        u"update_refusal_feed_unreachable_text",
        u"update_refusal_download_timeout_text",
        u"update_refusal_download_broken_text",
        u"update_refusal_download_failed_text",
        u"update_address_hidden_text",
        u"update_failed_title_text",
        u"update_failed_status_text",
        u"rollback_failed_title_text",
        u"rollback_failed_status_text",
        u"update_not_writable_text",
        u"update_failed_text",
        u"update_no_updater_text",
        u"update_path_missing_text",
        u"printer_word_not_asked_text",
        u"queue_kind_repeat_text",
        u"queue_repeat_name_text",
        u"operator_change_running_text",
        u"operator_gate_text",
        u"label_queued_text",
        u"pack_recording_text",
        u"box_empty_text",
        u"box_closed_label_made_text",
        u"choose_product_before_box_text",
        u"box_closing_text",
        u"pallet_sheet_making_text",
        u"box_nothing_to_delete_text",
        u"last_pack_deleted_text",
        u"choose_product_before_delete_text",
        u"last_pack_deleting_text",
        u"last_label_sent_again_text",
        u"pallet_sheet_made_text",
        u"pallet_closed_no_sheet_text",
        u"working_without_operator_text",
        u"printer_settings_failed_text",
        u"printer_settings_refused_text",
        u"printer_settings_saved_text",
        u"test_print_failed_text",
        u"test_label_sent_text",
        u"printer_detection_failed_text",
        u"printer_profile_applied_text",
        u"printer_card_save_first_text",
        u"printer_edits_dropped_text",
        u"scale_edits_dropped_text",
        u"scale_frame_received_text",
        u"scale_probe_failed_text",
        u"scale_settings_refused_text",
        u"scale_settings_saved_text",
        u"server_address_refused_text",
        u"server_address_saved_text",
        u"update_package_checked_text",
        u"offline_package_checked_text",
        u"delete_failed_text",
        u"pack_deleted_text",
        u"counters_stale_text",
        u"catalogue_failed_text",
        u"product_search_failed_text",
        u"product_choice_changed_text",
        u"fixed_auto_printed_text",
        u"fixed_label_printed_text",
        u"batch_print_failed_text",
        u"job_last_label_printed_text",
        u"job_progress_updated_text",
        u"job_action_failed_text",
        u"job_deleted_text",
        u"job_completed_text",
        u"choose_fixed_product_text",
        u"wait_control_weight_text",
        u"label_count_range_text",
        u"choose_print_job_text",
        u"wait_task_weight_text",
        u"job_close_box_first_text",
        u"station_overloaded_text",
        u"operator_gone_text",
        u"alert_title_text",
        u"alert_ok_caption",
        u"batch_dialog_title_text",
        u"batch_dialog_clear_caption",
        u"batch_dialog_done_caption",
        u"delete_pack_title_text",
        u"delete_pack_body_text",
        u"delete_pack_cancel_caption",
        u"delete_pack_confirm_caption",
        u"data_refresh_failed_text",
        u"print_queue_failed_text",
        u"server_check_failed_text",
        u"diagnostics_failed_text",
        u"fixed_weight_failed_text",
        u"print_jobs_failed_text",
        u"start_failed_restorable_text",
        u"start_failed_text",
        u"start_failed_file_text",
        u"start_failed_cause_text",
        u"start_failed_restore_advice_text",
        u"start_failed_no_restore_advice_text",
        u"recovery_update_error_text",
    };
    // Takes its text by value because it removes the one caption that may stay Russian before it
    // looks. What remains is searched for a character from U+0400 to U+04FF, the Cyrillic block,
    // so a single stray letter is enough.
    const auto russian = [](QString text) {
        text.remove(u"«ПАЛЛЕТНЫЙ ЛИСТ»"_qs);
        return std::ranges::any_of(
            text, [](QChar c) { return c.unicode() >= 0x0400 && c.unicode() <= 0x04FF; });
    };
    // Lists which of %1 to %9 occur, in rising order and each once. Two translations may therefore
    // put them in a different order or repeat one, and still compare equal.
    const auto placeholders = [](const QString& text) {
        QStringList found;
        for (int i = 1; i <= 9; ++i)
            if (text.contains(u'%' + QString::number(i))) found.push_back(QString::number(i));
        return found;
    };
    for (const char16_t* name : names) {
        const QString key = QString::fromUtf16(name);
        SCOPED_TRACE(key.toStdString());
        // A key missing from the table ends the whole test here, as there would be no texts to
        // compare. The checks after it only record a failure and go on, so one run can show
        // several faulty texts.
        ASSERT_TRUE(table.contains(key));
        const QString ru = table.text(key, Language::ru);
        EXPECT_FALSE(ru.isEmpty());
        for (const Language language : {Language::en, Language::de, Language::uk}) {
            const QString text = table.text(key, language);
            EXPECT_FALSE(text.isEmpty());
            // QString::arg fills these places in by number. A translation that lost one would
            // silently drop the value, such as a name or a count, and one with a place too many
            // would show the bare sign to the operator.
            EXPECT_EQ(placeholders(text), placeholders(ru)) << text.toStdString();
            // Ukrainian is written in Cyrillic itself, so the search would reject its correct
            // texts. It is still checked for being present and for its placeholders.
            if (language != Language::uk) {
                EXPECT_FALSE(russian(text)) << text.toStdString();
            }
        }
    }
}

}  // namespace
}  // namespace native_runtime
