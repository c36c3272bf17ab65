// Print planning and native label generation.

#include "webview/commands/generation.h"
#include "core/generator/demo_mark.h"
#include "core/generator/generator.h"
#include "core/persisted/state.h"
#include "core/transfer/demo.h"
#include "webview/commands/backend_plan.h"
#include "webview/commands/commands.h"
#include "webview/commands/table.h"

#include <array>

namespace commands {

common::Result<generator::GenerationPayloadView> read_generation_payload(const json::Json& value) {
    // The label data may be left out: it is then null, which the generator refuses with its own
    // text.
    static const json::Json kNoData;
    return generator::view_generation_payload(value, &kNoData);
}

common::Status check_label_budget(const Call& call) {
    const json::Json* payload = call.peek();
    if (payload == nullptr) return common::ok();
    const json::Json* values[3] = {nullptr, nullptr, nullptr};
    if (payload->is_object()) {
        const char* keys[3] = {"config", "doc", "data"};
        for (int i = 0; i < 3; ++i) {
            if (auto it = payload->find(keys[i]); it != payload->end()) values[i] = &*it;
        }
    } else if (payload->is_array()) {
        for (std::size_t i = 0; i < 3 && i < payload->size(); ++i) values[i] = &(*payload)[i];
    }
    if (values[0] == nullptr || values[1] == nullptr) return common::ok();
    // No label data is at least an empty object.
    const json::Json none = json::Json::object();
    return generator::check_input_budget(*values[0], *values[1],
                                         values[2] != nullptr ? *values[2] : none);
}

json::OrderedJson generation_summary_json(const generator::GenerationResult& result) {
    json::OrderedJson summary = generator::generation_result_json(result);
    summary.erase("dataBase64");
    return summary;
}

namespace {

// The call's own values, not copies: the route needs a few keys of a document that may be large.
struct BackendPlanPayload {
    const json::Json* config;
    const json::Json* doc;
};

common::Result<BackendPlanPayload> read_backend_plan_payload(const json::Json& value) {
    if (value.is_array()) {
        if (value.size() != 2) {
            return common::fail("invalid length " + std::to_string(value.size()) +
                                ", expected struct BackendPlanPayload with 2 elements");
        }
        return BackendPlanPayload{&value[0], &value[1]};
    }
    if (!value.is_object()) return common::fail(type_mismatch(value, "struct BackendPlanPayload"));
    for (const char* key : {"config", "doc"}) {
        if (!value.contains(key)) return common::fail("missing field `" + std::string(key) + "`");
    }
    return BackendPlanPayload{&*value.find("config"), &*value.find("doc")};
}

Reply plan_backend_command(Call& call) {
    auto payload = call.record<BackendPlanPayload>("BackendPlanPayload", read_backend_plan_payload);
    if (!payload) return std::unexpected(payload.error());
    auto plan = plan_backend(*payload->config, *payload->doc);
    if (!plan) return plan;
    // A label roll's label goes on to the generation plan, which refuses a label over the
    // budget: it is refused at the first call of the road instead. A page sheet is drawn by the
    // page under its own drawing budget.
    if ((*plan)["printTarget"] == "label-roll") {
        if (auto budget = check_label_budget(call); !budget) return std::unexpected(budget.error());
    }
    // While the station runs on its sample data its labels say so on themselves: the page adds
    // this element to the label on whichever road it takes (null outside demonstration mode).
    auto state = call.state<persisted::PersistedState>("persisted");
    const bool demo = state && transfer::demo_mode_on(**state);
    (*plan)["demoMark"] = demo ? generator::demo_mark_element(*payload->doc) : nullptr;
    return plan;
}

Reply plan_generation(Call& call) {
    if (auto budget = check_label_budget(call); !budget) return std::unexpected(budget.error());
    auto payload =
        call.record<generator::GenerationPayloadView>("GenerationPayload", read_generation_payload);
    if (!payload) return std::unexpected(payload.error());
    auto prepared =
        generator::prepare_generation_borrowing(*payload->config, *payload->doc, *payload->data);
    if (!prepared) return std::unexpected(prepared.error());
    // The page rasterises a label the plan sends to the bitmap path itself, so an element off
    // the label is refused here, before either path prints the label without it.
    if (auto placed = generator::check_elements_on_label(*prepared); !placed)
        return std::unexpected(placed.error());
    if (auto volume = generator::check_filled_text_volume(*prepared); !volume)
        return std::unexpected(volume.error());
    return generator::generation_plan_json(generator::plan_generation(*prepared));
}

Reply generate_native(Call& call) {
    auto state = call.state<generator::GeneratorState>("generator");
    if (!state) return std::unexpected(state.error());
    auto payload =
        call.record<generator::GenerationPayloadView>("GenerationPayload", read_generation_payload);
    if (!payload) return std::unexpected(payload.error());
    auto generated = generator::generate_native_stream(**state, *payload);
    if (!generated) return std::unexpected(generated.error());
    return generator::generation_result_json(*generated);
}

Reply generator_summary(Call& call) {
    auto state = call.state<generator::GeneratorState>("generator");
    if (!state) return std::unexpected(state.error());
    return generator::generator_summary_json(generator::generator_summary(**state));
}

}  // namespace

void register_generation(shell::App& app) {
    add_sync(app, "desktop_printer_plan_backend", plan_backend_command);
    add_async(app, "desktop_printer_plan_generation",
              "printer generation plan task failed: ", plan_generation);
    add_async(app, "desktop_printer_generate_native",
              "native printer generation task failed: ", generate_native);
    add_sync(app, "desktop_printer_generator_summary", generator_summary);
}

}  // namespace commands
