#pragma once

#include "shell/session_state.h"

#include <QObject>
#include <QString>

namespace tarnel {

// The session's "Active" property from logind on the system bus: asked once, then followed through its
// change signal. Until logind has answered, and when there is no logind or no session of this process, the
// session counts as active.
class LogindSession final : public QObject, public SessionStatePort {
    Q_OBJECT
public:
    explicit LogindSession(QObject* parent = nullptr);
    bool active() const override { return m_active; }
    // The session's object path, empty when none was found.
    const QString& path() const { return m_path; }

private slots:
    void propertiesChanged(const QString& interface, const QVariantMap& changed,
                           const QStringList& invalidated);

private:
    void follow(const QString& path);

    bool m_active = true;
    QString m_path;
};

} // namespace tarnel
