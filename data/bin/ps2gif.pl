#!/usr/bin/perl
# ps2gif.pl FILE.ps: turns the first page of a PostScript picture into a GIF
# image "<stem>.gif" beside it, the stem being the name without its final
# ".ps". Ghostscript renders the page, netpbm crops the white margin,
# reduces the colours to 256 and writes the GIF. Every program runs from an
# argument list (no shell); the intermediate images live in a private
# temporary folder that is removed on exit. Exit status 0 only when the GIF
# was written; the reason for a failure goes to standard error.
# Stopped by a signal (SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXCPU, SIGALRM,
# SIGQUIT, SIGUSR1, SIGUSR2; one ignored when it starts stays ignored), it
# passes the signal on to the program it waits for and waits until that has
# ended, removes the folder and the unfinished image, and ends by the same
# signal: nothing of it is left at work or on disk. Once the program that
# started it is gone, no image takes its name.
use strict;
use warnings;
use File::Copy qw(copy);
use File::Path qw(remove_tree);
use File::Temp qw(tempdir tempfile);
use POSIX qw(SIGINT SIGTERM SIGHUP SIGPIPE SIGALRM SIGQUIT SIGUSR1 SIGUSR2
             SIG_BLOCK SIG_SETMASK SIG_UNBLOCK sigprocmask);

sub fail { print STDERR "ps2gif.pl: @_\n"; exit 1; }

my %stop_signal = (INT => SIGINT, TERM => SIGTERM, HUP => SIGHUP, PIPE => SIGPIPE, XCPU => POSIX::SIGXCPU(),
                   ALRM => SIGALRM, QUIT => SIGQUIT, USR1 => SIGUSR1, USR2 => SIGUSR2);
# These two would leave a core file: the exit status says it instead.
my %dumps_core = (QUIT => 1, XCPU => 1);
my $parent = getppid();
my $stop_signals = POSIX::SigSet->new(values %stop_signal);
my $running = 0;    # the program being waited for
my $work;           # the temporary folder
my $partial;        # the image on its way to its final name

sub stop {
    my ($name) = @_;
    if ($running) {
        kill $name, $running;
        kill 'CONT', $running;    # a stopped program could not act on it
        1 while waitpid($running, 0) < 0 && $!{EINTR};
        $running = 0;
    }
    remove_tree($work) if defined $work;
    unlink $partial if defined $partial;
    exit 128 + $stop_signal{$name} if $dumps_core{$name};
    $SIG{$name} = 'DEFAULT';
    kill $name, $$;
    # The signal is held while its handler runs: let it in.
    sigprocmask(SIG_UNBLOCK, POSIX::SigSet->new($stop_signal{$name}));
    exit 128 + $stop_signal{$name};
}
# A signal ignored by whoever started the converter (nohup, a background job)
# stays ignored, here and in the programs it starts.
my @handled = grep { ($SIG{$_} // '') ne 'IGNORE' } keys %stop_signal;
$SIG{$_} = \&stop for @handled;

# Runs the program of the argument list with standard input and output
# taken from / sent to the named files; true when it exits with status 0.
sub run_with_files {
    my ($in, $out, @command) = @_;
    # The stop signals wait until the program is known to their handler.
    my $held = POSIX::SigSet->new;
    sigprocmask(SIG_BLOCK, $stop_signals, $held);
    my $pid = fork();
    if (!defined $pid) {
        sigprocmask(SIG_SETMASK, $held);
        fail("cannot fork: $!");
    }
    if ($pid == 0) {
        $SIG{$_} = 'DEFAULT' for @handled;
        sigprocmask(SIG_SETMASK, $held);
        # _exit: an exit here would run the parent's clean-up, removing the
        # temporary folder it still works in.
        if (defined $in) { open(STDIN, '<', $in) or POSIX::_exit(127); }
        if (defined $out) { open(STDOUT, '>', $out) or POSIX::_exit(127); }
        exec { $command[0] } @command or POSIX::_exit(127);
    }
    $running = $pid;
    sigprocmask(SIG_SETMASK, $held);
    waitpid($pid, 0);
    my $status = $?;
    $running = 0;
    return $status == 0;
}

# The first of the named programs found in PATH.
sub find_program {
    for my $name (@_) {
        for my $dir (split /:/, ($ENV{PATH} // '/usr/bin:/bin')) {
            return "$dir/$name" if $dir ne '' && -x "$dir/$name";
        }
    }
    return undef;
}

fail("usage: ps2gif.pl FILE.ps") unless @ARGV == 1 && $ARGV[0] ne '';
my $postscript = $ARGV[0];
fail("no file $postscript") unless -f $postscript;

my $stem = $postscript;
$stem =~ s/\.ps\z//;
my $gif = "$stem.gif";

my $gs = find_program('gs') or fail('Ghostscript (gs) not found');
my $crop = find_program('pnmcrop') or fail('pnmcrop (netpbm) not found');
my $quant = find_program('pnmquant', 'ppmquant') or fail('pnmquant (netpbm) not found');
my $togif = find_program('pamtogif', 'ppmtogif') or fail('pamtogif (netpbm) not found');

{
    my $held = POSIX::SigSet->new;
    sigprocmask(SIG_BLOCK, $stop_signals, $held);
    # tempdir dies when the folder cannot be made (a full or unwritable
    # TMPDIR, a path too long): that is a failure like any other, status 1.
    $work = eval { tempdir('ps2gifXXXXXX', TMPDIR => 1, CLEANUP => 1) };
    sigprocmask(SIG_SETMASK, $held);
    if (!defined $work) {
        (my $why = $@) =~ s/ at \S+ line \d+\.?\s*\z//;
        fail("no temporary folder: $why");
    }
}
my $page = "$work/page.ppm";
my $cropped = "$work/cropped.ppm";
my $reduced = "$work/reduced.ppm";
my $image = "$work/image.gif";

# A file name that begins with "-" must not be read as an option.
my $input = $postscript =~ m{^-} ? "./$postscript" : $postscript;
run_with_files('/dev/null', '/dev/null', $gs, '-q', '-dSAFER', '-dBATCH', '-dNOPAUSE',
               '-sDEVICE=ppmraw', '-r72', '-dFirstPage=1', '-dLastPage=1',
               '-dTextAlphaBits=4', '-dGraphicsAlphaBits=4', "-sOutputFile=$page", '-f', $input)
    or fail("Ghostscript could not render $postscript");
fail("Ghostscript made no image of $postscript") unless -s $page;
run_with_files($page, $cropped, $crop, '-white', '-quiet')
    or fail('pnmcrop failed');
run_with_files($cropped, $reduced, $quant, '-quiet', '256')
    or fail('pnmquant failed');
run_with_files($reduced, $image, $togif, '-quiet')
    or fail('the GIF writer failed');
fail('no GIF image was written') unless -s $image;

# The finished image takes its name only once it is complete; the partial
# one is a new file of its own, so nothing at any name is written through.
my $out;
{
    my $held = POSIX::SigSet->new;
    sigprocmask(SIG_BLOCK, $stop_signals, $held);
    ($out, $partial) = eval { tempfile("$gif.XXXXXX") };
    sigprocmask(SIG_SETMASK, $held);
    fail("cannot write $gif: $@") unless defined $out;
}
copy($image, $out) && close($out) or do { unlink $partial; fail("cannot write $gif: $!"); };
chmod(0666 & ~umask(), $partial);
{
    # The image takes its name only while the run that asked for it lives.
    my $held = POSIX::SigSet->new;
    sigprocmask(SIG_BLOCK, $stop_signals, $held);
    if (getppid() != $parent) {
        unlink $partial;
        fail("the run that asked for $gif has ended");
    }
    rename($partial, $gif) or do { unlink $partial; fail("cannot write $gif: $!"); };
    $partial = undef;
    sigprocmask(SIG_SETMASK, $held);
}
exit 0;
