// A Swing text area for the typing tests: Escape prints its text (UTF-8)
// and ends the program. Run as a single source file: java SwingEntry.java TITLE
import java.awt.event.ActionEvent;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import javax.swing.AbstractAction;
import javax.swing.JFrame;
import javax.swing.JScrollPane;
import javax.swing.JTextArea;
import javax.swing.KeyStroke;
import javax.swing.SwingUtilities;

public class SwingEntry {
  public static void main(String[] args) {
    SwingUtilities.invokeLater(() -> {
      JFrame frame = new JFrame(args.length > 0 ? args[0] : "Quenvale Swing entry");
      JTextArea area = new JTextArea(10, 60);
      area.getInputMap().put(KeyStroke.getKeyStroke("ESCAPE"), "done");
      area.getActionMap().put("done", new AbstractAction() {
        @Override
        public void actionPerformed(ActionEvent e) {
          PrintStream out = new PrintStream(System.out, true, StandardCharsets.UTF_8);
          out.println(area.getText());
          System.exit(0);
        }
      });
      frame.add(new JScrollPane(area));
      frame.setDefaultCloseOperation(JFrame.EXIT_ON_CLOSE);
      frame.pack();
      frame.setVisible(true);
      area.requestFocusInWindow();
    });
  }
}
