#pragma once

#include <archive.h>
#include <archive_entry.h>

// The libarchive functions the archive reader calls, reached through one
// table. On Linux the shared library is loaded when the first archive is
// read, not when the program starts: its dependencies (libxml2 and ICU
// among them) cost more than a whole compare of two images, and most runs
// read no archive. Windows links it statically and fills the table at once.
namespace quenlow {

#define QUENLOW_LIBARCHIVE_FUNCTIONS(X)                                                                             \
    X(archive_entry_filetype)                                                                                      \
    X(archive_entry_hardlink)                                                                                      \
    X(archive_entry_is_data_encrypted)                                                                             \
    X(archive_entry_pathname)                                                                                      \
    X(archive_entry_pathname_utf8)                                                                                 \
    X(archive_entry_pathname_w)                                                                                    \
    X(archive_entry_size)                                                                                          \
    X(archive_entry_size_is_set)                                                                                   \
    X(archive_error_string)                                                                                        \
    X(archive_format)                                                                                              \
    X(archive_read_data)                                                                                           \
    X(archive_read_free)                                                                                           \
    X(archive_read_new)                                                                                            \
    X(archive_read_next_header)                                                                                    \
    X(archive_read_open1)                                                                                          \
    X(archive_read_set_callback_data)                                                                              \
    X(archive_read_set_read_callback)                                                                              \
    X(archive_read_set_seek_callback)                                                                              \
    X(archive_read_support_filter_gzip)                                                                            \
    X(archive_read_support_format_7zip)                                                                            \
    X(archive_read_support_format_raw)                                                                             \
    X(archive_read_support_format_tar)                                                                             \
    X(archive_read_support_format_zip_seekable)                                                                    \
    X(archive_set_error)

struct LibArchive {
#define QUENLOW_LIBARCHIVE_FIELD(name) decltype(&::name) name;
    QUENLOW_LIBARCHIVE_FUNCTIONS(QUENLOW_LIBARCHIVE_FIELD)
#undef QUENLOW_LIBARCHIVE_FIELD
};

// The table, loaded on the first call. Throws InspectError, saying what is
// missing, when the library cannot be loaded.
const LibArchive& Libarchive();

}  // namespace quenlow
