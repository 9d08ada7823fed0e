/* The frame of write_screen_image (below BP), shared by the readers it
   calls (assembly only).  The first seven fields are filled before a
   reader runs: the geometry in the order of screen_reader.S's variables,
   the handle and the saved Graphics Controller registers. */
    HANDLE     = -2
    CHARS      = -4          /* chars_per_line */
    ROW_BYTES  = -6          /* CRT controller address counts a row */
    ROW        = -8          /* the image's rows, then the row being read */
    START      = -10
    SPLIT      = -12         /* the first scan line from address 0 */
    SAVED_MODE = -14         /* GC Mode, then Read Map Select at -13 */
    /* The rows of one write (row_stored), for the readers that batch them. */
    OUT        = -18         /* where the write's rows begin */
    PER_WRITE  = -24         /* rows a write */
    HELD       = -26         /* rows still to store for the next write */
    OUT_AT     = -28         /* where the next row goes */
    STRIDE     = -38         /* a stored row's bytes */
    /* -16, -20, -22 and -30 to -36 and -40 to -48 are each reader's own */
    FRAME      = 48
