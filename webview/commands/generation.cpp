// Print planning and native label generation.

#include "webview/commands/generation.h"
#include "core/generator/generator.h"
#include "webview/commands/backend_plan.h"
#include "webview/commands/commands.h"
#include "webview/commands/table.h"

#include <array>

namespace commands {

common::Result<generator::GenerationPayload> read_generation_payload(const json::Json& value) {
    // The label data may be left out (it is then null, which the generator refuses with its own
    // text); the generator's reader wants all three members.
    if (value.is_object() && !value.contains("data")) {
        json::Json completed = value;
        completed["data"] = nullptr;
        return generator::parse_generation_payload(completed);
    }
    if (value.is_array() && value.size() == 2) {
        json::Json completed = value;
        completed.push_back(nullptr);
        return generator::parse_generation_payload(completed);
    }
    return generator::parse_generation_payload(value);
}

json::OrderedJson generation_summary_json(const generator::GenerationResult& result) {
    json::OrderedJson summary = generator::generation_result_json(result);
    summary.erase("dataBase64");
    return summary;
}

namespace {

struct BackendPlanPayload {
    json::Json config;
    json::Json doc;
};

common::Result<BackendPlanPayload> read_backend_plan_payload(const json::Json& value) {
    if (value.is_array()) {
        if (value.size() != 2) {
            return common::fail("invalid length " + std::to_string(value.size()) +
                                ", expected struct BackendPlanPayload with 2 elements");
        }
        return BackendPlanPayload{value[0], value[1]};
    }
    if (!value.is_object()) return common::fail(type_mismatch(value, "struct BackendPlanPayload"));
    for (const char* key : {"config", "doc"}) {
        if (!value.contains(key)) return common::fail("missing field `" + std::string(key) + "`");
    }
    return BackendPlanPayload{value["config"], value["doc"]};
}

Reply plan_backend_command(Call& call) {
    auto payload = call.record<BackendPlanPayload>("BackendPlanPayload", read_backend_plan_payload);
    if (!payload) return std::unexpected(payload.error());
    return plan_backend(payload->config, payload->doc);
}

Reply plan_generation(Call& call) {
    auto payload =
        call.record<generator::GenerationPayload>("GenerationPayload", read_generation_payload);
    if (!payload) return std::unexpected(payload.error());
    auto prepared = generator::prepare_generation(payload->config, payload->doc, payload->data);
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
        call.record<generator::GenerationPayload>("GenerationPayload", read_generation_payload);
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
