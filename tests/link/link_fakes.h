// Recording stand-ins for the window's side of the link, and a scripted port
// for the cases the simulator cannot produce (odd reply lengths, unknown
// products, garbage acknowledges).
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "link/amp_controller.h"
#include "link/answers.h"
#include "link/interfaces.h"
#include "link/serial_port.h"

namespace zent::link::test {

class RecordingStatus : public StatusSink {
public:
    struct Entry {
        std::string text;
        std::optional<StatusColor> color;
    };
    std::vector<Entry> entries;
    std::vector<std::pair<int, int>> progress_calls;

    void set_status(const std::string& text, std::optional<StatusColor> color) override {
        entries.push_back({text, color});
    }
    void progress(int done, int total) override { progress_calls.emplace_back(done, total); }
    [[nodiscard]] std::string last() const { return entries.empty() ? std::string() : entries.back().text; }
    [[nodiscard]] std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& e : entries) out.push_back(e.text);
        return out;
    }
};

class ScriptedPrompter : public Prompter {
public:
    std::vector<std::string> messages;
    std::deque<std::optional<std::string>> answers;
    std::vector<std::string> prompts;

    void message(const std::string& text) override { messages.push_back(text); }
    std::optional<std::string> input(const std::string& prompt, const std::string& title,
                                     const std::string& def) override {
        prompts.push_back(title + "|" + prompt + "|" + def);
        if (answers.empty()) return std::nullopt;
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
};

class RecordingView : public AmpView {
public:
    std::optional<bool> connected;
    std::optional<bool> ir;
    std::string product;
    std::optional<std::int16_t> volume;
    void set_connected_state(bool c) override { connected = c; }
    void set_ir_enabled(bool e) override { ir = e; }
    void set_product_text(const std::string& t) override { product = t; }
    void show_volume(std::int16_t v) override { volume = v; }
};

// A port whose far end is a function: every frame written gets the chunks it
// returns, one chunk per wait. With nothing left to deliver a wait times out
// at once, so the tests do not sit out the time limit.
class ScriptedPort : public SerialPort {
public:
    std::function<std::vector<Bytes>(const Bytes&)> answer;
    OpenResult open_result{};
    std::vector<std::string> opened;  // "device@baud"
    std::vector<Bytes> written;
    std::deque<Bytes> pending;
    Bytes arrived;
    // Bytes that come in right after the next read, while nobody waits.
    Bytes behind_next_read;
    bool open_ = false;

    OpenResult open(const std::string& device, std::int32_t baud) override {
        opened.push_back(device + "@" + std::to_string(baud));
        open_ = open_result.status == OpenStatus::Ok;
        return open_result;
    }
    void close() override { open_ = false; }
    [[nodiscard]] bool is_open() const override { return open_; }
    bool write(std::span<const std::uint8_t> bytes) override {
        if (!open_) return false;
        written.emplace_back(bytes.begin(), bytes.end());
        if (answer)
            for (auto& chunk : answer(written.back())) pending.push_back(std::move(chunk));
        return true;
    }
    std::size_t bytes_available() override { return arrived.size(); }
    Bytes read_all() override {
        Bytes out = std::exchange(arrived, {});
        arrived = std::exchange(behind_next_read, {});
        return out;
    }
    void discard_input() override { arrived.clear(); }
    void discard_output() override {}
    WaitResult wait_readable(Clock::time_point, bool) override {
        if (!open_) return WaitResult::Broken;
        if (pending.empty()) return WaitResult::Timeout;
        arrived.insert(arrived.end(), pending.front().begin(), pending.front().end());
        pending.pop_front();
        return WaitResult::Data;
    }
    // Bytes arriving without a frame having been sent.
    void deliver(const Bytes& b) { pending.push_back(b); }
};

// "Preset Write" and "IR control" as the window runs them: the question
// asked, then the operation, or what the answer said instead.
inline bool preset_write(AmpController& amp, Prompter& prompter, StatusSink& status, const SetupRecord& rec) {
    const auto preset = ask_preset_position(prompter, rec.preset);
    if (!preset.value) {
        show(status, Result{preset.otherwise});
        return false;
    }
    return amp.downloads.PresetWrite(*preset.value).succeeded();
}

inline void ir_control(AmpController& amp, Prompter& prompter, StatusSink& status) {
    const auto choice = ask_ir_choice(prompter);
    if (choice.value)
        amp.commands.set_ir(*choice.value);
    else
        show(status, Result{choice.otherwise});
}

}  // namespace zent::link::test
