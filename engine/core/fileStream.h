#pragma once
// FileStream: a Stream over one loose File. Not thread-safe; one owner at a time. Relative
// paths follow the base-folder rule of File (user data folder, then working folder).
// Buffering is left to the C runtime under File; a FileStream adds no second buffer.
//
// The stream's status follows the file's after every call; a failing call answers false.
// Positions and sizes are 32-bit like every Stream; a larger file reports 4 GiB - 1.

#include "core/stream.h"
#include "platformSDL/platformFile.h"

class FileStream : public Stream {
public:
   FileStream() = default;
   ~FileStream() override = default;

   // Opens path in mode (closing what was open). False, status Closed, when it cannot.
   bool open(const char* path, File::AccessMode mode);
   void close();
   bool isOpen() const { return mFile.isOpen(); }
   // The path the file was opened at; "" when closed.
   const std::string& getOpenPath() const { return mFile.getOpenPath(); }
   // Pushes written bytes to the disk; false when that fails.
   bool flush();

   bool hasCapability(Capability cap) const override;
   std::uint32_t getPosition() const override;
   // Seeking past the end of a read-only file fails with EOS.
   bool setPosition(std::uint32_t pos) override;
   std::uint32_t getStreamSize() override;

protected:
   bool _read(std::size_t n, void* buf) override;
   bool _write(std::size_t n, const void* buf) override;

private:
   void syncStatus() { setStatus(Status(mFile.getStatus())); }

   File mFile;
};
