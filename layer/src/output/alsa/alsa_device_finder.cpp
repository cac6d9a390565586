#include "output/alsa/alsa_device_finder.h"

#include "output/alsa/pcm.h"
#include "tarnel_layer.h"

#include <string>

namespace tarnel::layer::alsa {
namespace {

// libasound prints to stderr when a configured PCM cannot open (no card, no server); a failed probe is an
// expected answer here, not a message for the terminal.
void Quiet(const char*, int, const char*, int, const char*, ...) {}

} // namespace

std::vector<OutputDevice> FindAlsaDevices() {
    std::vector<OutputDevice> devices;
    snd_lib_error_set_handler(&Quiet);
    int number = 0;
    {
        Pcm probe;
        if (probe.open("default", SND_PCM_NONBLOCK) == 0)
            devices.push_back({VOSSLAYER_DEVICE_ALSA, number++, "Default device", "alsa:default", "default"});
    }
    int card = -1;
    while (snd_card_next(&card) == 0 && card >= 0) {
        Control ctl;
        if (ctl.open(("hw:" + std::to_string(card)).c_str()) < 0)
            continue;
        snd_ctl_card_info_t* cardInfo = nullptr;
        snd_ctl_card_info_alloca(&cardInfo);
        if (snd_ctl_card_info(ctl.get(), cardInfo) < 0)
            continue;
        const std::string cardId = snd_ctl_card_info_get_id(cardInfo);
        const std::string cardName = snd_ctl_card_info_get_name(cardInfo);
        int dev = -1;
        while (snd_ctl_pcm_next_device(ctl.get(), &dev) == 0 && dev >= 0) {
            snd_pcm_info_t* pcmInfo = nullptr;
            snd_pcm_info_alloca(&pcmInfo);
            snd_pcm_info_set_device(pcmInfo, static_cast<unsigned>(dev));
            snd_pcm_info_set_subdevice(pcmInfo, 0);
            snd_pcm_info_set_stream(pcmInfo, SND_PCM_STREAM_PLAYBACK);
            if (snd_ctl_pcm_info(ctl.get(), pcmInfo) < 0)
                continue;
            // Named by card id, not number, so the id stays when cards are found in another order.
            const std::string where = "CARD=" + cardId + ",DEV=" + std::to_string(dev);
            devices.push_back({VOSSLAYER_DEVICE_ALSA, number++,
                               cardName + ": " + snd_pcm_info_get_name(pcmInfo), "alsa:" + where,
                               "plughw:" + where});
        }
    }
    snd_lib_error_set_handler(nullptr);
    return devices;
}

} // namespace tarnel::layer::alsa
