#pragma once

#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>
#include <memory>

namespace tarnel::layer::cd {

// The drive stays the disc's: closing the cdda handle leaves the CdIo handle open.
struct DriveClose {
    void operator()(cdrom_drive_t* drive) const { cdio_cddap_close_no_free_cdio(drive); }
};
struct ParanoiaFree {
    void operator()(cdrom_paranoia_t* paranoia) const { cdio_paranoia_free(paranoia); }
};

// cd-paranoia's drive and reader, each freeing itself; the reader must go before its drive.
using CddaDrive = std::unique_ptr<cdrom_drive_t, DriveClose>;
using Paranoia = std::unique_ptr<cdrom_paranoia_t, ParanoiaFree>;

} // namespace tarnel::layer::cd
