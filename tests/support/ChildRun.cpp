#include "ChildRun.h"

#include <cerrno>
#include <csignal>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace TestSupport
{
ChildRunResult runChild (const juce::StringArray& arguments, ChildRunOptions options)
{
    ChildRunResult result;
    int pipe[2];

    if (arguments.isEmpty() || ::pipe (pipe) != 0)
        return result;

    std::vector<std::string> strings;
    for (const auto& argument : arguments)
        strings.push_back (argument.toStdString());

    std::vector<char*> argv;
    for (auto& s : strings)
        argv.push_back (s.data());
    argv.push_back (nullptr);

    const auto directory = options.workingDirectory.toStdString();

    const auto pid = fork();

    if (pid == 0)
    {
        dup2 (pipe[1], 1);
        dup2 (pipe[1], 2);
        close (pipe[0]);
        close (pipe[1]);

        if (options.fileSizeLimit > 0)
        {
            const rlimit limit { (rlim_t) options.fileSizeLimit, (rlim_t) options.fileSizeLimit };
            setrlimit (RLIMIT_FSIZE, &limit);
            std::signal (SIGXFSZ, SIG_IGN);
        }

        if (! directory.empty() && chdir (directory.c_str()) != 0)
            _exit (127);

        execv (argv[0], argv.data());
        _exit (127);
    }

    close (pipe[1]);

    if (pid < 0)
    {
        close (pipe[0]);
        return result;
    }

    result.started = true;
    juce::MemoryOutputStream output;
    char buffer[4096];

    for (ssize_t n; (n = read (pipe[0], buffer, sizeof (buffer))) != 0;)
    {
        if (n > 0)
            output.write (buffer, (size_t) n);
        else if (errno != EINTR)
            break;
    }

    close (pipe[0]);

    int status = 0;
    rusage usage {};

    while (wait4 (pid, &status, 0, &usage) < 0 && errno == EINTR)
        ;

    result.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    result.output = output.toString();
    result.maximumResidentKb = usage.ru_maxrss;
    return result;
}
} // namespace TestSupport
