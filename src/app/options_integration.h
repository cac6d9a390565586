#pragma once

#include "ui_model/options_effects.h"

namespace tarnel {

class Application;

// What the options dialog changes outside itself: the directory list, the desktop registrations and
// autostart, the process priority and the desktop's event sounds.
class AppOptionsIntegration final : public OptionsIntegration {
public:
    explicit AppOptionsIntegration(Application& app) : m_app(app) {}
    void directoryListChanged() override;
    RegistrationModes registrations(int registerFolders) override;
    void applyRegistrations(const RegistrationModes& modes) override;
    bool autostart() override;
    void setAutostart(bool on) override;
    void applyPriority(int priority) override;
    void eventSoundsChanged(int mode) override;

private:
    Application& m_app;
};

} // namespace tarnel
