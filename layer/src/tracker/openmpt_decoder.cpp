#include "tracker/openmpt_decoder.h"

#include "file_bytes.h"
#include "mix_format.h"

#include <cmath>

namespace tarnel::layer::tracker {
namespace {

// The largest modules in the wild are a few megabytes; anything far beyond that is not one.
constexpr std::size_t kMaxModuleBytes = 256u << 20;

std::string Metadata(openmpt_module* module, const char* key) {
    const char* value = openmpt_module_get_metadata(module, key);
    if (value == nullptr)
        return {};
    std::string text = value;
    openmpt_free_string(value);
    // Titles are padded with blanks in most formats.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0'))
        text.pop_back();
    return text;
}

// libopenmpt reports problems of a module through a callback; the engine only wants the result.
void Quiet(const char* /*message*/, void* /*user*/) {}
int ErrorQuiet(int /*error*/, void* /*user*/) {
    return OPENMPT_ERROR_FUNC_RESULT_NONE;
}

} // namespace

std::unique_ptr<Decoder> OpenmptDecoder::Open(const DecoderRequest& request, std::string& error) {
    std::vector<unsigned char> bytes;
    if (!ReadFileBytes(request.path, kMaxModuleBytes, bytes, error))
        return nullptr;
    int code = 0;
    const char* message = nullptr;
    OpenmptModule loaded(openmpt_module_create_from_memory2(bytes.data(), bytes.size(), &Quiet, nullptr,
                                                            &ErrorQuiet, nullptr, &code, &message, nullptr));
    if (!loaded) {
        error = message != nullptr ? std::string("not a tracker module (") + message + ")"
                                   : "not a tracker module";
        openmpt_free_string(message);
        return nullptr;
    }
    openmpt_free_string(message);
    openmpt_module* const module = loaded.get();
    std::unique_ptr<OpenmptDecoder> d(new OpenmptDecoder(std::move(loaded)));
    d->durationSeconds_ = openmpt_module_get_duration_seconds(module);
    SongFacts& f = d->facts_;
    f.tracker = true;
    f.lengthMs = std::llround(d->durationSeconds_ * 1000.0);
    f.exactLength = true;
    f.seekable = true;
    f.sampleRate = kMixRate;
    f.channels = openmpt_module_get_num_channels(module);
    f.orders = openmpt_module_get_num_orders(module);
    f.codecId = Metadata(module, "type");
    f.codec = Metadata(module, "type_long");
    const std::string tracker = Metadata(module, "tracker");
    if (!tracker.empty())
        f.codec += " (" + tracker + ")";
    f.title = Metadata(module, "title");
    f.artist = Metadata(module, "artist");
    f.tagged = !f.title.empty() || !f.artist.empty();
    if (f.orders <= 0 || d->durationSeconds_ <= 0) {
        error = "the module holds no music";
        return nullptr;
    }
    // The module always stops where it would jump back; looping continues from there by hand, so that the
    // position stays the module's own time.
    openmpt_module_set_repeat_count(module, 0);
    d->updateMark();
    return d;
}

void OpenmptDecoder::updateMark() {
    mark_.order = openmpt_module_get_current_order(module_.get());
    mark_.ms = std::llround(openmpt_module_get_position_seconds(module_.get()) * 1000.0);
}

std::size_t OpenmptDecoder::read(float* out, std::size_t maxFrames) {
    std::size_t n = openmpt_module_read_interleaved_float_stereo(module_.get(), kMixRate, maxFrames, out);
    if (n == 0 && looping_) {
        // At its end the module stands at the order and row it would jump back to (the start, a restart
        // position or the target of a jump): go on from there.
        mark_.looped = true;
        openmpt_module_set_position_order_row(module_.get(), openmpt_module_get_current_order(module_.get()),
                                              openmpt_module_get_current_row(module_.get()));
        n = openmpt_module_read_interleaved_float_stereo(module_.get(), kMixRate, maxFrames, out);
    }
    updateMark();
    return n;
}

bool OpenmptDecoder::seek(int64_t ms) {
    openmpt_module_set_position_seconds(module_.get(), static_cast<double>(ms) / 1000.0);
    mark_.looped = false;
    updateMark();
    return true;
}

bool OpenmptDecoder::loop(bool on) {
    looping_ = on;
    return true;
}

void OpenmptDecoder::setStereoSeparation(int percent) {
    if (percent != separation_) {
        separation_ = percent;
        openmpt_module_set_render_param(module_.get(), OPENMPT_MODULE_RENDER_STEREOSEPARATION_PERCENT,
                                        percent);
    }
}

std::string LibraryVersion() {
    const char* text = openmpt_get_string("library_version");
    std::string out = text != nullptr ? text : "";
    openmpt_free_string(text);
    return out;
}

std::vector<std::string> ModuleExtensions() {
    std::vector<std::string> out;
    const char* list = openmpt_get_supported_extensions();
    if (list == nullptr)
        return out;
    std::string item;
    for (const char* p = list;; ++p) {
        if (*p == ';' || *p == '\0') {
            if (!item.empty())
                out.push_back(item);
            item.clear();
            if (*p == '\0')
                break;
        } else {
            item.push_back(*p);
        }
    }
    openmpt_free_string(list);
    return out;
}

} // namespace tarnel::layer::tracker
