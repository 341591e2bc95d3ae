// Output streams: CR LF text mode, binary mode, 1024-byte buffers on files
// and pipes, unbuffered character devices, and the key read.
#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "platform_fixture.h"

using streams = platform_fixture;

namespace {

// Reads until end of file or an error. While a writer is still open the descriptor must be
// non-blocking, or the last read would wait forever instead of failing.
std::string drain(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    return text;
}

}  // namespace

TEST_F(streams, text_streams_write_cr_lf_and_binary_ones_do_not) {
    dos_stream* text = stream_open_name("TEXT.OUT", "w");
    dos_stream* binary = stream_open_name("BIN.OUT", "wb");
    ASSERT_NE(text, nullptr);
    ASSERT_NE(binary, nullptr);
    // The count is of the caller's bytes: 4, although the two added carriage returns make it 6 in
    // the file.
    EXPECT_EQ(stream_write(text, "a\nb\n", 4), 4);
    EXPECT_EQ(stream_putc(text, '\n'), '\n');
    EXPECT_EQ(stream_write(binary, "a\nb\n", 4), 4);
    // The byte comes back as 255 and not as a negative value that could pass for an error.
    EXPECT_EQ(stream_putc(binary, 0xFF), 0xFF);
    EXPECT_EQ(stream_close(text), 0);
    EXPECT_EQ(stream_close(binary), 0);
    EXPECT_EQ(read_file("c/TEXT.OUT"), "a\r\nb\r\n\r\n");
    EXPECT_EQ(read_file("c/BIN.OUT"), "a\nb\n\xFF");
}

TEST_F(streams, standard_output_is_buffered_on_a_pipe) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    fcntl(ends[0], F_SETFL, O_NONBLOCK);
    // Empties the buffer so that earlier text cannot land in the pipe and upset the counts below.
    stream_flush(dos_stdout);
    int saved = dup(1);
    ASSERT_EQ(dos_dup2(ends[1], 1), 1);

    std::string block(1000, 'x');
    stream_write(dos_stdout, block.data(), block.size());
    EXPECT_EQ(drain(ends[0]), "");                               // still in the buffer
    stream_write(dos_stdout, "\n\n\n\n\n\n\n\n\n\n\n\n\n", 13);  // 26 bytes: past 1024
    // 1000 + 26 = 1026 bytes: one full buffer of 1024 goes out and the last CR LF waits for the
    // flush.
    EXPECT_EQ(drain(ends[0]).size(), 1024u);
    EXPECT_EQ(stream_flush(dos_stdout), 0);
    EXPECT_EQ(drain(ends[0]).size(), 2u);

    dup2(saved, 1);
    close(saved);
    close(ends[0]);
    close(ends[1]);
}

TEST_F(streams, character_devices_are_unbuffered) {
    int master = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios raw;
    tcgetattr(slave, &raw);
    // Raw mode turns off the terminal's own newline translation, so the carriage return read below
    // can only come from the stream.
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    // The stream gets its own duplicate, so closing it leaves slave open for the close at the end.
    int fd = dup(slave);
    ASSERT_LT(fd, DOS_MAX_FD);
    dos_stream* stream = stream_open_fd(fd, "w");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream_fd(stream), fd);
    stream_write(stream, "hi\n", 3);
    char buffer[16] = {};
    // No flush comes before this read, so the 4 bytes are here only if the stream passed them on
    // at once.
    EXPECT_EQ(read(master, buffer, sizeof buffer), 4);
    EXPECT_STREQ(buffer, "hi\r\n");
    stream_close(stream);
    close(slave);
    close(master);
}

TEST_F(streams, failed_writes_set_the_error_flag) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // With no reader left, a write to the other end fails.
    close(ends[0]);
    dos_stream* stream = stream_open_fd(ends[1], "w");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream_error(stream), 0);
    // A single byte stays in the buffer, so the failure appears only at the flush.
    stream_write(stream, "x", 1);
    EXPECT_EQ(stream_flush(stream), -1);  // broken pipe: an error, not the end of the shell
    EXPECT_NE(stream_error(stream), 0);
    stream_clear_error(stream);
    EXPECT_EQ(stream_error(stream), 0);
    stream_close(stream);

    // Within the permitted range but not open, so the error is a bad descriptor.
    EXPECT_EQ(stream_open_fd(DOS_MAX_FD - 1, "w"), nullptr);
    EXPECT_EQ(dos_errno, DOS_EBADF);
    EXPECT_EQ(stream_open_name("NODIR\\X", "w"), nullptr);
    EXPECT_EQ(dos_errno, DOS_ENOENT);
}

// The key read: bytes from descriptor 0, and code 3 at the end of input.
TEST_F(streams, key_read_from_a_pipe) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    ASSERT_EQ(write(ends[1], "y\x1b", 2), 2);
    // With the last write end closed, the reads after the two bytes meet the end of input, and
    // they must report it again each time.
    close(ends[1]);
    int saved = dup(0);
    dup2(ends[0], 0);
    close(ends[0]);
    EXPECT_EQ(dos_read_key(), 'y');
    EXPECT_EQ(dos_read_key(), 0x1b);
    EXPECT_EQ(dos_read_key(), 3);
    EXPECT_EQ(dos_read_key(), 3);
    dup2(saved, 0);
    close(saved);
}

// On a terminal the key comes without echo, Ctrl-C is an ordinary byte and
// an extended key reads as 0 and then its scan code.
TEST_F(streams, key_read_from_a_terminal) {
    int master = -1;
    pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        // What the parent's writes must become: a and Ctrl-C as they are, up arrow as 0 0x48, F7
        // as 0 0x41, then Escape, b and carriage return.
        const int expected[] = {'a', 3, 0, 0x48, 0, 0x41, 27, 'b', 13};
        for (int key : expected) {
            if (dos_read_key() != key) _exit(1);
        }
        _exit(0);
    }
    // Gives the child time to reach its first key read and change the terminal mode. Until then
    // Ctrl-C would be a signal and the a would be echoed.
    usleep(200000);
    ASSERT_EQ(write(master, "a\x03", 2), 2);
    ASSERT_EQ(write(master, "\x1b[A", 3), 3);    // up arrow
    ASSERT_EQ(write(master, "\x1b[18~", 5), 5);  // F7
    // The pauses on both sides of the lone Escape keep it from being read as the start of a
    // sequence with its neighbours.
    usleep(200000);
    ASSERT_EQ(write(master, "\x1b", 1), 1);  // Escape alone
    usleep(200000);
    ASSERT_EQ(write(master, "b\r", 2), 2);
    int status = 0;
    waitpid(child, &status, 0);
    // The child has ended, and drain must return once the remaining output is read.
    fcntl(master, F_SETFL, O_NONBLOCK);
    std::string echoed = drain(master);
    close(master);
    ASSERT_TRUE(WIFEXITED(status)) << "child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(echoed.find('a'), std::string::npos);
}

// A held standard output on a device writes once at the flush, and before
// anything standard error writes on the way (one screen for both).
TEST_F(streams, held_standard_output_goes_out_once_and_before_standard_error) {
    int master = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios raw;
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    // Lets drain return an empty string while the stream is still holding its text.
    fcntl(master, F_SETFL, O_NONBLOCK);
    stream_flush(dos_stdout);
    stream_flush(dos_stderr);
    int saved_out = dup(1);
    int saved_err = dup(2);
    ASSERT_EQ(dos_dup2(slave, 1), 1);
    ASSERT_EQ(dos_dup2(slave, 2), 2);

    stream_hold(dos_stdout);
    stream_write(dos_stdout, "a", 1);
    stream_write(dos_stdout, " b", 2);
    // Allows time for text to cross the terminal, so that an empty result means held and not
    // merely late.
    usleep(20000);
    EXPECT_EQ(drain(master), "");  // held
    stream_write(dos_stdout, " c\n", 3);
    EXPECT_EQ(stream_flush(dos_stdout), 0);
    usleep(20000);
    EXPECT_EQ(drain(master), "a b c\r\n");

    stream_hold(dos_stdout);
    stream_write(dos_stdout, "out ", 4);
    // This write must first push out the held "out ", or the two streams would appear in the wrong
    // order on the screen.
    stream_write(dos_stderr, "err\n", 4);
    stream_write(dos_stdout, "more\n", 5);
    stream_flush(dos_stdout);
    usleep(20000);
    EXPECT_EQ(drain(master), "out err\r\nmore\r\n");

    // The real descriptors return before the terminal closes, so later output does not go to a
    // dead device.
    dos_dup2(saved_out, 1);
    dos_dup2(saved_err, 2);
    close(saved_out);
    close(saved_err);
    close(slave);
    close(master);
}
