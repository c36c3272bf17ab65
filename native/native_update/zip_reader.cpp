#include "native/native_update/zip_reader.h"

#include <unistd.h>
#include <zip.h>

namespace native_update {
namespace {

std::string error_text(zip_error_t* error) {
    return zip_error_strerror(error);
}

std::string error_code_text(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

}  // namespace

void ZipArchive::Closer::operator()(zip* archive) const {
    zip_discard(archive);
}

common::Result<ZipArchive> ZipArchive::open_buffer(std::string_view bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!source) {
        std::string text = error_text(&error);
        zip_error_fini(&error);
        return common::fail(text);
    }
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!archive) {
        zip_source_free(source);
        std::string text = error_text(&error);
        zip_error_fini(&error);
        return common::fail(text);
    }
    zip_error_fini(&error);
    return ZipArchive(archive);
}

common::Result<ZipArchive> ZipArchive::open_fd(int fd) {
    int code = 0;
    zip_t* archive = zip_fdopen(fd, ZIP_RDONLY, &code);
    if (!archive) {
        ::close(fd);
        return common::fail(error_code_text(code));
    }
    return ZipArchive(archive);
}

std::uint64_t ZipArchive::entry_count() const {
    zip_int64_t n = zip_get_num_entries(archive_.get(), 0);
    return n < 0 ? 0 : static_cast<std::uint64_t>(n);
}

common::Result<ZipEntryInfo> ZipArchive::entry(std::uint64_t index) const {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive_.get(), index, 0, &st) != 0) {
        return common::fail(zip_strerror(archive_.get()));
    }
    ZipEntryInfo info;
    if (st.valid & ZIP_STAT_NAME) info.name = st.name;
    if (st.valid & ZIP_STAT_SIZE) info.size = st.size;
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive_.get(), index, 0, &opsys, &attributes) == 0 &&
        opsys == ZIP_OPSYS_UNIX) {
        info.executable = ((attributes >> 16) & 0111) != 0;
    }
    return info;
}

common::Result<std::uint64_t> ZipArchive::locate(std::string_view name) const {
    std::string key(name);
    zip_int64_t index = zip_name_locate(archive_.get(), key.c_str(), 0);
    if (index < 0) return common::fail(zip_strerror(archive_.get()));
    return static_cast<std::uint64_t>(index);
}

common::Status ZipArchive::read(std::uint64_t index,
                                const std::function<common::Status(std::string_view)>& sink) const {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive_.get(), index, 0, &st) != 0) {
        return common::fail(zip_strerror(archive_.get()));
    }
    // Packages are stored, not compressed: nothing is inflated from a file that has not yet
    // been unpacked into place, and sizes on disk are known before writing.
    if ((st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method != ZIP_CM_STORE) {
        return common::fail("unsupported ZIP compression method " +
                            std::to_string(st.comp_method));
    }
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
        return common::fail("encrypted ZIP entries are not supported");
    }
    zip_file_t* file = zip_fopen_index(archive_.get(), index, 0);
    if (!file) return common::fail(zip_strerror(archive_.get()));
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> guard(file, zip_fclose);
    char buffer[1 << 16];
    while (true) {
        zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
        if (n < 0) return common::fail(zip_file_strerror(file));
        if (n == 0) break;
        if (auto taken = sink(std::string_view(buffer, static_cast<std::size_t>(n))); !taken) {
            return taken;
        }
    }
    return common::ok();
}

}  // namespace native_update
