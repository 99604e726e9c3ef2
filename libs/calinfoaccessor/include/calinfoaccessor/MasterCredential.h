// The master calibration credential: a setting that every calibration
// credential check accepts for every device. It has no built-in value.
//
// It lives in the file "tavrix/qvorvelvudeviexpert/masterCalibrationCredential"
// under the standard directory "sysconfdir" (qvsysq; /etc unless the
// installation is relocated). The file is taken only when it is a regular
// file (not a symbolic link) owned by root and writable by nobody else
// (neither group nor others may write it), and holds exactly four upper-case
// ASCII letters, optionally followed by one newline. Anything else leaves
// the credential not configured, and then only a device's stored credential
// is accepted.
//
// The value is never logged, shown or put into an error; comparisons take
// the same time wherever the texts differ.
#ifndef CALINFOACCESSOR_MASTERCREDENTIAL_H
#define CALINFOACCESSOR_MASTERCREDENTIAL_H

#include <array>
#include <cstddef>
#include <string>

namespace CalInfoAccessor {

class MasterCredential {
public:
    static constexpr std::size_t kLength = 4;
    // Below the "sysconfdir" standard directory.
    static constexpr char kRelativePath[] = "tavrix/qvorvelvudeviexpert/masterCalibrationCredential";

    // Not configured.
    MasterCredential() noexcept = default;
    MasterCredential(const MasterCredential& other) noexcept = default;
    MasterCredential& operator=(const MasterCredential& other) noexcept = default;
    // Wipes the value.
    ~MasterCredential();

    // The file's path under the current "sysconfdir"; throws what the
    // standard-directory lookup throws.
    static std::string standardPath();
    // The credential of the file at `path` (see above); never throws.
    static MasterCredential fromFile(const std::string& path) noexcept;
    // The credential of the file at standardPath(); a failed lookup leaves
    // it not configured. Never throws.
    static MasterCredential fromStandardLocation() noexcept;

    bool configured() const noexcept { return configured_; }
    // Whether the credential is configured and `given` is exactly it.
    bool matches(const std::string& given) const noexcept;

private:
    std::array<char, kLength> value_{};
    bool configured_ = false;
};

// Whether the two texts are equal, in a time that does not depend on where
// they differ.
bool credentialsEqual(const std::string& a, const std::string& b) noexcept;

}  // namespace CalInfoAccessor

#endif
