#include "native/native_runtime/production/pan_question.h"

#include "native/native_runtime/frame/handler_frame.h"
#include "native/native_runtime/frame/operator_texts.h"

#include <utility>

namespace native_runtime {
namespace {

// "0,584" (a comma in every language of the station but English), "?" while unknown.
QString kg_words(const weighing::RootState& root, const std::optional<double>& kg) {
    if (!kg) return QStringLiteral("?");
    QString text = QString::number(*kg, 'f', 3);
    if (screen_language(root) != weighing::Language::en) text.replace(u'.', u',');
    return text;
}

}  // namespace

PanKnows pan_knows(const pan::PanView& pan) {
    if (!pan.loaded) return PanKnows::nothing;
    if (!pan.pack) {
        if (pan.found_at) return PanKnows::found;
        return pan.labelled ? PanKnows::deleted : PanKnows::nothing;
    }
    // Found after a gap, the station did not see what happened to the item meanwhile.
    if (pan.found_at || !pan.likely) return PanKnows::unsure;
    return *pan.likely == pan::Likely::same ? PanKnows::labelled : PanKnows::more;
}

QString pan_question_text(const weighing::RootState& root, const pan::Refusal& refused) {
    const QString number = refused.pack ? QString::fromStdString(refused.pack->number) : QString();
    // The pan was not watched since a load found after a gap got its pack: the question says
    // where it was found, never that the pan did not empty.
    const char16_t* body = !refused.found_at                          ? u"pan_pack_ask_text"
                           : *refused.found_at == pan::FoundAt::start ? u"pan_pack_ask_start_text"
                                                                      : u"pan_pack_ask_return_text";
    QString text = root.table_text(
        body, {number, kg_words(root, refused.pack ? refused.pack->gross_kg : std::nullopt),
               kg_words(root, refused.now_kg)});
    // The weight only says which item it probably is; where it cannot tell, the station says
    // what it knows.
    const QString likely =
        refused.found_at || !refused.likely ? root.table_text(u"pan_likely_unknown_text", {number})
        : *refused.likely == pan::Likely::same ? root.table_text(u"pan_likely_same_text")
                                               : root.table_text(u"pan_likely_other_text");
    return text + u'\n' + likely;
}

void ask_pan_press(NativeRuntime& runtime, const pan::Refusal& refused) {
    auto& root = runtime.root();
    runtime.pan_press_by = root.running_callback();
    root.set_pan_ask_text(pan_question_text(root, refused));
}

QString print_button_caption(const weighing::RootState& root, int page) {
    return root.table_text(page == kFixedWeightPage ? u"fixed_print_label_text"
                                                    : u"weighing_print_button_caption");
}

void show_pan_line(weighing::RootState& root, const pan::PanView& pan, int page) {
    const QString button = print_button_caption(root, page);
    const QString number = pan.pack ? QString::fromStdString(pan.pack->number) : QString();
    const bool start = pan.found_at == pan::FoundAt::start;
    switch (pan_knows(pan)) {
        case PanKnows::found:
            root.show_text(
                "auto_print_status",
                start ? u"auto_print_before_start_text" : u"auto_print_scale_return_text",
                {button});
            return;
        case PanKnows::unsure:
            if (pan.found_at)
                root.show_text("auto_print_status",
                               start ? u"auto_print_before_start_pack_text"
                                     : u"auto_print_scale_return_pack_text",
                               {number});
            else
                root.show_text("auto_print_status", u"auto_print_pack_unknown_text",
                               {number, button});
            return;
        case PanKnows::labelled:
            root.show_text("auto_print_status", u"auto_print_pack_on_pan_text", {number});
            return;
        case PanKnows::more:
            root.show_text("auto_print_status", u"auto_print_pack_other_text", {number, button});
            return;
        case PanKnows::deleted:
            // Its pack was deleted: it was labelled all the same, and only a press records it.
            root.show_text("auto_print_status", u"auto_print_remove_item_text");
            return;
        case PanKnows::nothing:
            return;
    }
}

void show_pan_pack_text(weighing::RootState& root, const std::optional<pan::PanView>& pan,
                        int page) {
    const auto knows = pan && pan->pack ? pan_knows(*pan) : PanKnows::nothing;
    const QString number = pan && pan->pack ? QString::fromStdString(pan->pack->number) : QString();
    switch (knows) {
        case PanKnows::labelled:
            root.show_text("pan_pack_text", u"fixed_pack_on_pan_text", {number});
            return;
        case PanKnows::more:
            root.show_text("pan_pack_text", u"fixed_pack_more_text",
                           {number, print_button_caption(root, page)});
            return;
        case PanKnows::unsure:
            root.show_text("pan_pack_text", u"fixed_pack_unsure_text",
                           {number, print_button_caption(root, page)});
            return;
        case PanKnows::nothing:
        case PanKnows::deleted:
        case PanKnows::found:
            root.set_pan_pack_text(QString());
            return;
    }
}

AttentionText lifted_unlabelled_text(const weighing::RootState& root, double kg) {
    return {root.table_text(u"pan_lifted_unlabelled_text", {kg_words(root, kg)}),
            root.table_text(u"pan_lifted_unlabelled_detail_text")};
}

namespace {

constexpr QStringView kLiftKey = u"pan_lifted_unlabelled_text:";

// Under the floor, or at or over it having crept up.
bool under_floor(double net_kg, const std::optional<double>& floor_kg) {
    return floor_kg && net_kg < *floor_kg - 1e-9;
}

}  // namespace

QString lifted_unlabelled_key(std::uint64_t id) {
    return kLiftKey.toString() + QString::number(id);
}

QString pan_refused_press_text(const weighing::RootState& root, const pan::Refusal& refused) {
    if (refused.kind == pan::RefusalKind::load_gone)
        return root.table_text(u"pan_refused_load_gone_text");
    if (refused.kind != pan::RefusalKind::no_item) return {};
    const double net = refused.net_kg.value_or(0);
    return under_floor(net, refused.floor_kg)
               ? root.table_text(u"pan_refused_under_floor_text",
                                 {kg_words(root, net), kg_words(root, refused.floor_kg)})
               : root.table_text(u"pan_refused_crept_text", {kg_words(root, net)});
}

void show_no_item_line(weighing::RootState& root, const pan::PanView& pan, double net_kg) {
    if (under_floor(net_kg, pan.item_floor_kg))
        root.show_text("auto_print_status", u"auto_print_under_floor_text",
                       {kg_words(root, pan.item_floor_kg)});
    else
        root.show_text("auto_print_status", u"auto_print_crept_text");
}

void install_pan_question_handlers(NativeRuntime& runtime) {
    install(runtime, u"pan_ask_record", {},
            [&runtime](weighing::RootState& root, const QVariantList&) {
                root.set_pan_ask_text(QString());
                // The press asked again with the load's pack remembered: it records another pack,
                // unless the pan has changed meanwhile, and then it asks about what lies there now.
                const QString press = std::exchange(runtime.pan_press_by, QString());
                if (!press.isEmpty()) root.call(press);
            });
    install(runtime, u"pan_ask_cancel", {},
            [&runtime](weighing::RootState& root, const QVariantList&) {
                root.set_pan_ask_text(QString());
                runtime.pan_press_by.clear();
                // The next press on this load asks again.
                runtime.pan_press_asked.reset();
            });
    // The operator closed the notice of an item lifted without a label: the pan keeps it no
    // more, and no start tells it again.
    QObject::connect(&runtime.root(), &weighing::RootState::notice_closed, &runtime.connections,
                     [&runtime](const QString& key) {
                         if (!key.startsWith(kLiftKey)) return;
                         bool read = false;
                         const auto id = key.mid(kLiftKey.size()).toULongLong(&read);
                         if (!read) return;
                         runtime.pan_lifts_shown.erase(id);
                         if (!runtime.services || !runtime.services->station) return;
                         if (const auto pan = runtime.services->station->pan())
                             pan->dismiss_lift(id);
                     });
}

}  // namespace native_runtime
