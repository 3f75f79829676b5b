// Checks every e-book named on the command line in one Java process (the checker's own command line
// takes one file a run, and most of a run is starting the virtual machine). Prints each file's
// messages and counts; exits with 1 when any file has an error or a warning.

import com.adobe.epubcheck.api.EpubCheck;
import com.adobe.epubcheck.util.DefaultReportImpl;
import java.io.File;

public class check_epubs {
  public static void main(String[] args) {
    int failed = 0;
    for (String path : args) {
      DefaultReportImpl report = new DefaultReportImpl(path);
      new EpubCheck(new File(path), report).doValidate();
      int errors = report.getErrorCount() + report.getFatalErrorCount();
      int warnings = report.getWarningCount();
      System.out.println(path + ": " + errors + " errors, " + warnings + " warnings");
      if (errors + warnings > 0) failed++;
    }
    System.exit(failed == 0 ? 0 : 1);
  }
}
