// Ends a process and every process below it, as "End process tree" of the task manager does:
//   end_tree PID      (a Windows process id)
// Prints the ids it ended, one per line.
#include <windows.h>

#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: end_tree PID\n");
        return 2;
    }
    std::vector<DWORD> tree{static_cast<DWORD>(std::strtoul(argv[1], nullptr, 10))};
    if (tree[0] == 0) // the system's own
        return 2;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 1;
    // The tree by the parent ids the system keeps, grown until nothing more joins.
    for (bool grew = true; grew;) {
        grew = false;
        PROCESSENTRY32 entry{};
        entry.dwSize = sizeof entry;
        for (BOOL more = Process32First(snapshot, &entry); more;
             more = Process32Next(snapshot, &entry)) {
            bool known = false, parent_known = false;
            for (const DWORD id : tree) {
                known = known || id == entry.th32ProcessID;
                parent_known = parent_known || id == entry.th32ParentProcessID;
            }
            if (parent_known && !known) {
                tree.push_back(entry.th32ProcessID);
                grew = true;
            }
        }
    }
    CloseHandle(snapshot);
    for (const DWORD id : tree) {
        const HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, id);
        if (process && TerminateProcess(process, 1))
            std::printf("%lu\n", static_cast<unsigned long>(id));
        if (process)
            CloseHandle(process);
    }
    return 0;
}
