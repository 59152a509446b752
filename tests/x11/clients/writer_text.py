#!/usr/bin/python3
# Reads the text of the Writer document open in a LibreOffice that listens
# on 127.0.0.1:PORT (UNO over a socket), for the typing tests: prints it as
# UTF-8 with no newline added, or, with "quit", ends that LibreOffice.
#   writer_text.py PORT [quit]
import sys

import uno


def main():
    port = sys.argv[1]
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    try:
        context = resolver.resolve(f"uno:socket,host=127.0.0.1,port={port};urp;StarOffice.ComponentContext")
    except Exception as error:  # not listening yet
        print(error, file=sys.stderr)
        return 2
    desktop = context.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", context)
    components = []
    each = desktop.Components.createEnumeration()
    while each.hasMoreElements():
        components.append(each.nextElement())
    if len(sys.argv) > 2 and sys.argv[2] == "quit":
        for component in components:
            if hasattr(component, "setModified"):
                component.setModified(False)
        desktop.terminate()
        return 0
    for component in components:
        if component.supportsService("com.sun.star.text.TextDocument"):
            sys.stdout.buffer.write(component.Text.String.encode("utf-8"))
            return 0
    print("no Writer document is open", file=sys.stderr)
    return 3


sys.exit(main())
