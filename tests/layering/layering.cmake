# The folders of the program and what each may include besides itself. A folder named here
# covers its subfolders unless they have a line of their own. tests/ and bench/ may include
# anything; nothing else may include a folder that is not on its line.
set(kLayers
    "posix:"
    "decode:"
    "log:decode"
    "files:decode log posix"
    "session:decode log"
    "journal:decode log posix"
    "sim:decode"
    "timing:"
    "publish:decode log files"
    "ui:decode log files"
    "link:decode log session timing link/serial link/hid"
    "link/serial:decode log session timing link"
    "link/hid:decode log session sim timing ui link posix"
    "report:decode log files timing ui"
    "app/common:decode log files ui"
    "app/lcd:decode log ui"
    "app/chart:decode log timing ui app/common"
    "app/grid:decode log files ui app/common"
    "app/limits:decode log timing ui app/common"
    "app/links:decode session link ui app/common"
    "app/shell:decode log files session journal timing ui link report app/common app/lcd app/chart app/grid app/limits app/links"
    "app:decode log files session journal timing ui link report app/common app/shell"
    "cli:decode log files session journal sim link timing ui report publish"
)
