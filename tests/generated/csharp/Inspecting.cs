// A host inspects each file given as the reference of a series and learns through its log what the inspection leaves
// out of the folder. Writes the number of files listed and then the warnings of the log.
using System;

static class Inspecting
{
    static int Main(string[] arguments)
    {
        var warnings = Warnings.During(() => {
            foreach (string file in arguments)
            {
                var description = new DirectoryDescription();
                description.InspectByReferenceFile(file);
                Console.WriteLine("files: " + description.GetFileList().Count);
                description.Dispose();
            }
        });
        foreach (string warning in warnings)
            Console.WriteLine(warning);
        return 0;
    }
}
